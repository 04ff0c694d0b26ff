#pragma once

#include "Platform/GL/GLObject.h"

#include <cstdint>

// A GL texture the texture cache keeps: its name and its size in pixels. It owns the GL texture,
// which goes when the cache lets go of it.
class Texture {
public:
    Texture(platform::GLTexture texture, std::int16_t width, std::int16_t height)
        : texture_(std::move(texture))
        , width_(width)
        , height_(height)
    {
    }

    GLuint glID() const { return texture_.name(); }
    std::int16_t width() const { return width_; }
    std::int16_t height() const { return height_; }

private:
    platform::GLTexture texture_;
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
};
