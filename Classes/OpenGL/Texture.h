#pragma once

#include "Platform/GL/GLES.h"

#include <cstdint>

// A GL texture the texture cache keeps: its name and its size in pixels. The cache deletes the
// GL texture when it lets go of it.
class Texture {
public:
    Texture(GLuint glID, std::int16_t width, std::int16_t height)
        : glID_(glID)
        , width_(width)
        , height_(height)
    {
    }

    GLuint glID() const { return glID_; }
    std::int16_t width() const { return width_; }
    std::int16_t height() const { return height_; }

private:
    GLuint glID_ = 0;
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
};
