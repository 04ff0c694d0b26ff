#pragma once

#include "Platform/GL/GLObject.h"

namespace platform {

// Binds a name in the current context for the guard's scope and then binds again what was bound
// before: for code that draws into a framebuffer or uploads a texture of its own between the
// draws of someone who expects their bindings to stay. Texture binds are the 2D target of the
// active texture unit. Not copyable or movable: it lives on the stack.
//
//     platform::GLBindGuard<platform::GLObjectKind::Framebuffer> bind(offscreen);
template <GLObjectKind Kind> class GLBindGuard {
public:
    explicit GLBindGuard(GLuint name);
    explicit GLBindGuard(const GLObject<Kind>& object)
        : GLBindGuard(object.name())
    {
    }
    ~GLBindGuard();

    GLBindGuard(const GLBindGuard&) = delete;
    GLBindGuard& operator=(const GLBindGuard&) = delete;

private:
    GLuint previous_ = 0;
};

using GLTextureBinding = GLBindGuard<GLObjectKind::Texture>;
using GLFramebufferBinding = GLBindGuard<GLObjectKind::Framebuffer>;
using GLRenderbufferBinding = GLBindGuard<GLObjectKind::Renderbuffer>;

}
