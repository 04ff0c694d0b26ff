#pragma once

#include "Classes/ImageEdit/Rendering/ImageTexture.h"

// A working texture with its own framebuffer: a pass draws into it, a later pass reads it. It
// has the size, coverage and actual size of the image it works on.
struct RenderTarget {
    // Empty (no names) when the framebuffer cannot be completed.
    [[nodiscard]] static RenderTarget make(const ImageTexture& like, GLenum filter);

    // Binds the framebuffer and sets the viewport to the picture and its repeated edge.
    void bind() const;
    GLuint textureName() const { return image.texID; }
    explicit operator bool() const { return static_cast<bool>(framebuffer); }

    ImageTexture image;
    platform::GLFramebuffer framebuffer;
};
