/*
 * Implements the scoped binder: the constructor asks GL which name of the chosen kind is bound
 * now, keeps it, and only then binds the new name, and the destructor binds the kept name again.
 * The three kinds are instantiated explicitly at the end, so the header needs no member
 * definitions.
 */
#include "Platform/GL/GLBindGuard.h"

namespace platform {

namespace {

template <GLObjectKind Kind> void bind(GLuint name)
{
    if constexpr (Kind == GLObjectKind::Texture)
        glBindTexture(GL_TEXTURE_2D, name);
    else if constexpr (Kind == GLObjectKind::Framebuffer)
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, name);
    else
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, name);
}

template <GLObjectKind Kind> GLuint bound()
{
    GLint name = 0;
    if constexpr (Kind == GLObjectKind::Texture)
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    else if constexpr (Kind == GLObjectKind::Framebuffer)
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &name);
    else
        glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &name);
    return static_cast<GLuint>(name);
}

}

template <GLObjectKind Kind>
GLBindGuard<Kind>::GLBindGuard(GLuint name)
    : previous_(bound<Kind>())
{
    bind<Kind>(name);
}

template <GLObjectKind Kind> GLBindGuard<Kind>::~GLBindGuard()
{
    bind<Kind>(previous_);
}

// These three explicit instantiations are the only kinds usable, because the constructor and
// destructor are defined only in this file.
template class GLBindGuard<GLObjectKind::Texture>;
template class GLBindGuard<GLObjectKind::Framebuffer>;
template class GLBindGuard<GLObjectKind::Renderbuffer>;

}
