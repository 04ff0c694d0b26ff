/*
 * Tests GLObject, a move-only handle that owns one GL texture, framebuffer or renderbuffer name,
 * using a typed suite that covers each of the three kinds. A handle records the context current
 * when it was generated and deletes its name in that context, whichever context is current at the
 * time. When another thread holds that context, the delete happens only after that thread lets go,
 * or when the context ends. GLBindGuard and GLViewportGuard set a binding or a viewport for one
 * scope and restore the earlier one. The fixture creates a context for each test, makes it current
 * in SetUp and clears it in TearDown.
 */
#include "Platform/GL/GLObject.h"
#include "Platform/GL/GLBindGuard.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLSharegroup.h"
#include "Platform/GL/GLViewportGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <string>
#include <thread>
#include <type_traits>

using platform::GLContext;
using platform::GLObjectKind;

namespace {

// Copying is disabled, since two copies would delete one name twice, and moves must not throw.
static_assert(!std::is_copy_constructible_v<platform::GLTexture>);
static_assert(!std::is_copy_assignable_v<platform::GLTexture>);
static_assert(std::is_nothrow_move_constructible_v<platform::GLTexture>);
static_assert(std::is_nothrow_move_assignable_v<platform::GLTexture>);

// Reads one integer state value from the current context.
GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Whether the current context knows the name, for each kind.
template <GLObjectKind Kind> bool exists(GLuint name)
{
    // Picks the glIs* call for the kind at compile time; framebuffers and renderbuffers use the
    // OES entry points.
    if constexpr (Kind == GLObjectKind::Texture)
        return glIsTexture(name);
    else if constexpr (Kind == GLObjectKind::Framebuffer)
        return glIsFramebufferOES(name);
    else
        return glIsRenderbufferOES(name);
}

// A name exists for glIs* only once it has been bound.
template <GLObjectKind Kind> GLenum bindingQuery()
{
    // The GL query that reports which name of this kind is bound.
    if constexpr (Kind == GLObjectKind::Texture)
        return GL_TEXTURE_BINDING_2D;
    else if constexpr (Kind == GLObjectKind::Framebuffer)
        return GL_FRAMEBUFFER_BINDING_OES;
    else
        return GL_RENDERBUFFER_BINDING_OES;
}

template <GLObjectKind Kind> platform::GLObject<Kind> generateAndBind()
{
    // generate only reserves a name; binding it once through the guard makes glIs* report it, and
    // the guard restores the earlier binding when the function returns.
    auto object = platform::GLObject<Kind>::generate();
    platform::GLBindGuard<Kind> bind(object);
    return object;
}

template <typename Kind> class GLObjectTest : public testing::Test {
protected:
    static constexpr GLObjectKind kind = Kind::value;

    void SetUp() override
    {
        // Stops the test before any GL call if context creation failed.
        ASSERT_TRUE(owner);
        ASSERT_TRUE(GLContext::setCurrentContext(owner));
    }
    void TearDown() override { EXPECT_TRUE(GLContext::setCurrentContext(nullptr)); }

    // gtest builds a new fixture for each test, so each typed test gets a fresh context.
    std::shared_ptr<GLContext> owner = GLContext::create();
};

using Kinds = testing::Types<std::integral_constant<GLObjectKind, GLObjectKind::Texture>,
    std::integral_constant<GLObjectKind, GLObjectKind::Framebuffer>,
    std::integral_constant<GLObjectKind, GLObjectKind::Renderbuffer>>;
struct KindNames {
    // Indexes the array by the enum value, so Texture, Framebuffer and Renderbuffer must stay in
    // this order.
    template <typename Kind> static std::string GetName(int)
    {
        constexpr const char* names[] = { "Texture", "Framebuffer", "Renderbuffer" };
        return names[static_cast<int>(Kind::value)];
    }
};
TYPED_TEST_SUITE(GLObjectTest, Kinds, KindNames);

TYPED_TEST(GLObjectTest, OwnsOneNameUntilDestroyedOrReset)
{
    constexpr GLObjectKind kind = TestFixture::kind;
    GLuint name = 0;
    {
        auto first = generateAndBind<kind>();
        name = first.name();
        ASSERT_NE(name, 0u);
        // The handle records the context that was current when it was generated.
        EXPECT_EQ(first.context(), this->owner);
        EXPECT_TRUE(exists<kind>(name));

        // A move hands the name over; the moved-from handle deletes nothing.
        auto second = std::move(first);
        // A moved-from handle tests false, and resetting it deletes nothing.
        EXPECT_FALSE(first);
        EXPECT_EQ(second.name(), name);
        first.reset();
        EXPECT_TRUE(exists<kind>(name));

        // Assigning over a handle deletes what it held.
        auto third = generateAndBind<kind>();
        const GLuint replaced = third.name();
        // Assignment deletes the name third held before taking over second's.
        third = std::move(second);
        EXPECT_FALSE(exists<kind>(replaced));
        EXPECT_EQ(third.name(), name);
    }
    // third was the last holder and left scope, so the name is deleted.
    EXPECT_FALSE(exists<kind>(name));

    auto reset = generateAndBind<kind>();
    const GLuint resetName = reset.name();
    reset.reset();
    EXPECT_FALSE(reset);
    EXPECT_FALSE(exists<kind>(resetName));
}

TYPED_TEST(GLObjectTest, IsDeletedInItsOwnContextWhicheverIsCurrent)
{
    constexpr GLObjectKind kind = TestFixture::kind;
    // Runs once with another context current at the delete, and once with no context current.
    for (const bool otherIsCurrent : { true, false }) {
        // Two fresh contexts of separate sharegroups hand out the same first name.
        auto owner = GLContext::create();
        auto other = GLContext::create();
        ASSERT_TRUE(owner && other);
        ASSERT_TRUE(GLContext::setCurrentContext(owner));
        auto object = generateAndBind<kind>();
        ASSERT_TRUE(GLContext::setCurrentContext(other));
        auto bystander = generateAndBind<kind>();
        const GLuint name = object.name();
        // Both contexts hand out the same number, so a delete done in the wrong context would
        // remove the bystander instead; the checks below catch that.
        ASSERT_EQ(bystander.name(), name);

        const auto currentAtDelete = otherIsCurrent ? other : nullptr;
        ASSERT_TRUE(GLContext::setCurrentContext(currentAtDelete));
        object.reset();
        // reset leaves the current context as it found it.
        EXPECT_EQ(GLContext::currentContext(), currentAtDelete);

        ASSERT_TRUE(GLContext::setCurrentContext(other));
        EXPECT_TRUE(exists<kind>(name));
        ASSERT_TRUE(GLContext::setCurrentContext(owner));
        EXPECT_FALSE(exists<kind>(name));
    }
}

TYPED_TEST(GLObjectTest, WaitsForItsContextWhileAnotherThreadHasIt)
{
    constexpr GLObjectKind kind = TestFixture::kind;
    auto object = generateAndBind<kind>();
    const GLuint name = object.name();
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));

    std::promise<void> taken;
    std::promise<void> released;
    std::promise<bool> existedThere;
    // The holder makes the owner current and keeps it until released, so reset below runs while
    // another thread holds the owning context.
    std::thread holder([&, owner = this->owner] {
        (void)GLContext::setCurrentContext(owner);
        taken.set_value();
        released.get_future().wait();
        existedThere.set_value(exists<kind>(name));
        (void)GLContext::setCurrentContext(nullptr);
    });
    taken.get_future().wait();
    // Returns while the holder still has the context; the holder still sees the name afterwards.
    object.reset();
    released.set_value();
    EXPECT_TRUE(existedThere.get_future().get());
    holder.join();

    ASSERT_TRUE(GLContext::setCurrentContext(this->owner));
    // Once the holder has let go, the delete has been done in the owner context.
    EXPECT_FALSE(exists<kind>(name));
}

TYPED_TEST(GLObjectTest, AGuardBindsForItsScopeAndRestoresTheBindingBefore)
{
    constexpr GLObjectKind kind = TestFixture::kind;
    auto outer = platform::GLObject<kind>::generate();
    auto inner = platform::GLObject<kind>::generate();
    EXPECT_EQ(integer(bindingQuery<kind>()), 0);
    {
        platform::GLBindGuard<kind> bindOuter(outer);
        EXPECT_EQ(static_cast<GLuint>(integer(bindingQuery<kind>())), outer.name());
        {
            platform::GLBindGuard<kind> bindInner(inner);
            EXPECT_EQ(static_cast<GLuint>(integer(bindingQuery<kind>())), inner.name());
        }
        EXPECT_EQ(static_cast<GLuint>(integer(bindingQuery<kind>())), outer.name());
    }
    // With both guards gone, the binding is 0 again, as it was before the outer guard.
    EXPECT_EQ(integer(bindingQuery<kind>()), 0);
}

TEST(GLObject, NoCurrentContextGivesAnEmptyHandle)
{
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));
    // With no context current, generate gives an empty handle with no owner.
    auto texture = platform::GLTexture::generate();
    EXPECT_FALSE(texture);
    EXPECT_EQ(texture.context(), nullptr);
}

TEST(GLObject, AContextThatEndsRunsTheDeletesWaitingForIt)
{
    auto owner = GLContext::create();
    ASSERT_TRUE(owner && GLContext::setCurrentContext(owner));
    auto object = generateAndBind<GLObjectKind::Texture>();
    const GLuint name = object.name();
    auto group = owner->sharegroup();
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));

    std::promise<void> taken;
    std::promise<void> released;
    // The context pointer moves into the holder, leaving this thread no reference; the holder
    // drops it by making nothing current.
    std::thread holder([&, held = std::move(owner)]() mutable {
        (void)GLContext::setCurrentContext(std::move(held));
        taken.set_value();
        released.get_future().wait();
        (void)GLContext::setCurrentContext(nullptr);
    });
    taken.get_future().wait();
    object.reset(); // the holder thread now has the last reference to the context
    released.set_value();
    holder.join();

    // The texture lived in the sharegroup, which another context of the group still sees.
    auto member = GLContext::create(group);
    ASSERT_TRUE(member && GLContext::setCurrentContext(member));
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(GLContext::setCurrentContext(nullptr));
}

TEST(GLViewportGuard, SetsTheViewportForItsScope)
{
    auto context = GLContext::create();
    ASSERT_TRUE(context && GLContext::setCurrentContext(context));
    glViewport(1, 2, 30, 40);
    {
        platform::GLViewportGuard viewport(0, 0, 8, 16);
        std::array<GLint, 4> inside {};
        glGetIntegerv(GL_VIEWPORT, inside.data());
        EXPECT_EQ(inside, (std::array<GLint, 4> { 0, 0, 8, 16 }));
    }
    std::array<GLint, 4> after {};
    glGetIntegerv(GL_VIEWPORT, after.data());
    // The viewport set before the guard is back once the guard leaves scope.
    EXPECT_EQ(after, (std::array<GLint, 4> { 1, 2, 30, 40 }));
    EXPECT_TRUE(GLContext::setCurrentContext(nullptr));
}

}
