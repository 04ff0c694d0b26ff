/*
 * Tests GLContext as an OpenGL ES 1.1 context: which thread it is current on, how textures are
 * shared through a sharegroup, and how a renderbuffer backed by a GLLayer becomes a frame the
 * layer keeps. The fixture makes contexts current through makeCurrent and builds a view-style
 * framebuffer whose colour storage comes from the layer. It fills rectangles with scissored clears
 * and reads pixels back both from GL and from the presented platform::Image. TearDown clears the
 * current context, so no test leaves one on the thread.
 */
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/GL/GLSharegroup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

using platform::GLContext;
using platform::GLLayer;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

constexpr Pixel red { 255, 0, 0, 255 };
constexpr Pixel blue { 0, 0, 255, 255 };

class GLContextTest : public testing::Test {
protected:
    // Runs after every test, so the next one starts with no context current on this thread.
    void TearDown() override { EXPECT_TRUE(GLContext::setCurrentContext(nullptr)); }

    static std::shared_ptr<GLContext> makeCurrent(std::shared_ptr<platform::GLSharegroup> group = nullptr)
    {
        // With no group the context gets a sharegroup of its own; passing another context's group
        // lets it see that context's objects.
        auto context = GLContext::create(std::move(group));
        EXPECT_TRUE(context);
        EXPECT_TRUE(GLContext::setCurrentContext(context));
        return context;
    }

    // A framebuffer with one colour renderbuffer sized from the layer, as a GL view makes it.
    static GLuint makeViewFramebuffer(GLContext& context, const std::shared_ptr<GLLayer>& layer, GLuint& renderbuffer)
    {
        GLuint framebuffer = 0;
        glGenFramebuffersOES(1, &framebuffer);
        glGenRenderbuffersOES(1, &renderbuffer);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
        // The renderbuffer takes its size from the layer's drawable size, and it must be bound
        // when this call is made.
        EXPECT_TRUE(context.renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer));
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
        EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
        return framebuffer;
    }

    static void fill(int x, int y, int width, int height, const Pixel& colour)
    {
        // The scissor limits glClear to the rectangle; turning it off again keeps later clears
        // full size.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
        // Byte components are scaled to 0..1 for glClearColor, so 255 becomes 1.0.
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    static Pixel readPixel(int x, int y)
    {
        Pixel pixel {};
        // Reads from the bound framebuffer, with y counted from the bottom.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    static Pixel framePixel(const platform::Image& frame, int x, int y)
    {
        Pixel pixel {};
        // The frame stores four bytes per pixel with row 0 at the top; x * 4 is the byte offset
        // within the row.
        std::memcpy(pixel.data(), frame.pixels().row(y) + x * 4, 4);
        return pixel;
    }
};

TEST_F(GLContextTest, MakesAnES11ContextCurrentOnThisThreadOnly)
{
    auto context = makeCurrent();
    EXPECT_EQ(GLContext::currentContext(), context);
    // The version string must name the ES-CM 1.1 profile.
    EXPECT_NE(std::strstr(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "ES-CM 1.1"), nullptr);

    bool madeCurrentElsewhere = true;
    std::shared_ptr<GLContext> seenElsewhere = context;
    // A thread that made nothing current sees no context, and it cannot make this context current
    // while this thread holds it.
    std::thread([&] {
        seenElsewhere = GLContext::currentContext();
        madeCurrentElsewhere = GLContext::setCurrentContext(context);
    }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_FALSE(madeCurrentElsewhere);

    EXPECT_TRUE(GLContext::setCurrentContext(nullptr));
    EXPECT_EQ(GLContext::currentContext(), nullptr);
}

TEST_F(GLContextTest, TexturesAreSharedWithinASharegroupOnly)
{
    auto first = makeCurrent();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Finishes the upload before a second context draws with the texture.
    glFinish();

    // Draw with the texture from a second context of the same group, into a framebuffer of its own.
    auto second = makeCurrent(first->sharegroup());
    // The second context is in the same sharegroup, so the name is a texture there too.
    EXPECT_TRUE(glIsTexture(texture));
    auto layer = GLLayer::create();
    layer->setDrawableSize(8, 8);
    GLuint renderbuffer = 0;
    makeViewFramebuffer(*second, layer, renderbuffer);
    glViewport(0, 0, 8, 8);
    fill(0, 0, 8, 8, blue);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A full-viewport quad drawn as a triangle strip, mapping the whole 1 x 1 texture.
    const GLfloat vertices[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    const GLfloat coordinates[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Red at the centre shows the shared texture was drawn over the blue fill.
    EXPECT_EQ(readPixel(4, 4), red);

    makeCurrent();
    // A context of a fresh sharegroup does not know the name.
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLContextTest, PresentHandsTheLayerAnUprightFrameAndKeepsTheCallersBinding)
{
    auto context = makeCurrent();
    auto layer = GLLayer::create();
    layer->setDrawableSize(6, 4);
    EXPECT_FALSE(layer->presentedFrame());
    GLuint renderbuffer = 0;
    const GLuint framebuffer = makeViewFramebuffer(*context, layer, renderbuffer);

    // GL's origin is the bottom-left corner: the upper half of the framebuffer is rows 2 and 3.
    fill(0, 2, 6, 2, red);
    fill(0, 0, 6, 2, blue);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));

    auto frame = layer->presentedFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelWidth(), 6);
    EXPECT_EQ(frame->pixelHeight(), 4);
    // Frame rows run from the top, so GL rows 2 and 3 (red) become frame rows 0 and 1, and the
    // blue rows move to 2 and 3.
    EXPECT_EQ(framePixel(*frame, 0, 0), red);
    EXPECT_EQ(framePixel(*frame, 5, 1), red);
    EXPECT_EQ(framePixel(*frame, 0, 2), blue);
    EXPECT_EQ(framePixel(*frame, 5, 3), blue);

    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    // Presenting leaves the caller's framebuffer bound, and its content is still readable
    // afterwards.
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
    EXPECT_EQ(readPixel(0, 3), red);

    // Presented while another framebuffer is bound, as after drawing off screen: the same frame.
    fill(0, 2, 6, 2, blue);
    // Framebuffer 0 is bound here, yet present still reads from the renderbuffer.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    frame = layer->presentedFrame();
    ASSERT_TRUE(frame);
    // The new blue top half shows that present read the renderbuffer's current content, not the
    // earlier frame.
    EXPECT_EQ(framePixel(*frame, 0, 0), blue);
    EXPECT_EQ(framePixel(*frame, 5, 3), blue);
}

TEST_F(GLContextTest, StorageAndPresentNeedABoundRenderbufferOfALayerWithASize)
{
    auto context = makeCurrent();
    auto layer = GLLayer::create();
    EXPECT_FALSE(context->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer)); // nothing bound

    GLuint renderbuffer = 0;
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    // A renderbuffer is now bound, but the layer's size is still 0 x 0.
    EXPECT_FALSE(context->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer)); // size 0 x 0
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER_OES)); // never given storage
    // Any target other than GL_RENDERBUFFER_OES is refused.
    EXPECT_FALSE(context->renderbufferStorageFromLayer(GL_TEXTURE_2D, layer));

    layer->setDrawableSize(2, 2);
    EXPECT_TRUE(context->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer));
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));
    // Present fails with no context current, even though the renderbuffer now has storage.
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER_OES)); // not current
}

}
