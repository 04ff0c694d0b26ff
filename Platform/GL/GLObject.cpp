/*
 * Owns one GL name per handle and deletes it in the context it was generated in. generate records
 * the context current at that moment. A move passes both the name and the context along and zeroes
 * the source. reset releases both before routing the delete through the context's runWhileCurrent.
 * The template bodies live here, so only the three explicitly instantiated kinds can be used.
 */
#include "Platform/GL/GLObject.h"

#include "Platform/GL/GLContext.h"

#include <utility>

namespace platform {

namespace {

template <GLObjectKind Kind> GLuint generateName()
{
    GLuint name = 0;
    // if constexpr picks the call at compile time; any kind that is neither Texture nor
    // Framebuffer is treated as a renderbuffer.
    if constexpr (Kind == GLObjectKind::Texture)
        glGenTextures(1, &name);
    else if constexpr (Kind == GLObjectKind::Framebuffer)
        glGenFramebuffersOES(1, &name);
    else
        glGenRenderbuffersOES(1, &name);
    return name;
}

template <GLObjectKind Kind> void deleteName(GLuint name)
{
    if constexpr (Kind == GLObjectKind::Texture)
        glDeleteTextures(1, &name);
    else if constexpr (Kind == GLObjectKind::Framebuffer)
        glDeleteFramebuffersOES(1, &name);
    else
        glDeleteRenderbuffersOES(1, &name);
}

}

template <GLObjectKind Kind> GLObject<Kind> GLObject<Kind>::generate()
{
    auto context = GLContext::currentContext();
    // With no current context there is nothing to tie a name to, so no name is generated and the
    // handle comes back empty.
    if (!context)
        return {};
    return GLObject(generateName<Kind>(), std::move(context));
}

template <GLObjectKind Kind>
GLObject<Kind>::GLObject(GLuint name, std::shared_ptr<GLContext> context)
    : name_(name)
    , context_(std::move(context))
{
}

template <GLObjectKind Kind> GLObject<Kind>::~GLObject()
{
    reset();
}

template <GLObjectKind Kind>
GLObject<Kind>::GLObject(GLObject&& other) noexcept
    : name_(std::exchange(other.name_, 0))
    , context_(std::move(other.context_))
{
}

template <GLObjectKind Kind> GLObject<Kind>& GLObject<Kind>::operator=(GLObject&& other) noexcept
{
    if (this != &other) {
        reset();
        name_ = std::exchange(other.name_, 0);
        context_ = std::move(other.context_);
    }
    return *this;
}

template <GLObjectKind Kind> void GLObject<Kind>::reset()
{
    // Both members are cleared before the delete runs, so the handle is already empty even if
    // runWhileCurrent defers the call, and a second reset does nothing.
    auto context = std::move(context_);
    const GLuint name = std::exchange(name_, 0);
    if (name != 0 && context)
        context->runWhileCurrent([name] { deleteName<Kind>(name); });
}

template class GLObject<GLObjectKind::Texture>;
template class GLObject<GLObjectKind::Framebuffer>;
template class GLObject<GLObjectKind::Renderbuffer>;

}
