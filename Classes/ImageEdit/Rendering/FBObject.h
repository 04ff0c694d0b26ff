#pragma once

#include "Platform/GL/GLObject.h"

// An off-screen framebuffer with one RGBA colour texture, what whole renders and tiles are drawn
// into before they are read back. Set up again for another size; its names go with it.
class FBObject {
public:
    // Leaves the framebuffer and texture bindings as they were. False when the framebuffer is not
    // complete (the caller reports the failure; drawing into it would read back nothing).
    [[nodiscard]] bool setup(int width, int height);
    void bind() const;
    // Binds the framebuffer that was bound when it was set up.
    void unbind() const;
    GLuint getFBOid() const { return m_fbo_id_.name(); }
    int width() const { return m_width_; }
    int height() const { return m_height_; }
    bool isInitialized() const { return m_bInitialized_; }

private:
    platform::GLTexture m_fbotex_id_;
    GLuint m_systemfbo_id_ = 0;
    platform::GLFramebuffer m_fbo_id_;
    int m_width_ = 0;
    int m_height_ = 0;
    bool m_bInitialized_ = false;
};
