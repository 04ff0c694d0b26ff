#pragma once

#include "Platform/GL/GLES.h"

#include <memory>

namespace platform {

class GLContext;

enum class GLObjectKind { Texture, Framebuffer, Renderbuffer };

// The one owner of a GL texture, framebuffer or renderbuffer name. It is made in the context
// current on the calling thread and keeps that context alive, so its name is never deleted in a
// context that does not know it: the delete runs with the handle's own context current. When
// another context (or none) is current, the handle's context is made current for the delete and
// the previous one restored; when the handle's context is current on another thread and so
// cannot be borrowed, the delete waits until it is next made current (or ends). Move-only.
//
//     auto framebuffer = platform::GLFramebuffer::generate();
//     glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
template <GLObjectKind Kind> class GLObject {
public:
    // A new name in the current context; empty when no context is current.
    [[nodiscard]] static GLObject generate();

    GLObject() = default;
    ~GLObject();
    GLObject(GLObject&& other) noexcept;
    GLObject& operator=(GLObject&& other) noexcept;
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    // 0 when empty.
    GLuint name() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    const std::shared_ptr<GLContext>& context() const { return context_; }

    // Deletes the name now (as the destructor does) and leaves the handle empty.
    void reset();

private:
    GLObject(GLuint name, std::shared_ptr<GLContext> context);

    GLuint name_ = 0;
    std::shared_ptr<GLContext> context_;
};

using GLTexture = GLObject<GLObjectKind::Texture>;
using GLFramebuffer = GLObject<GLObjectKind::Framebuffer>;
using GLRenderbuffer = GLObject<GLObjectKind::Renderbuffer>;

}
