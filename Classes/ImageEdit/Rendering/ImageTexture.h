#pragma once

#include "Platform/GL/GLObject.h"

#include <array>
#include <cstdint>
#include <memory>

// One corner of a quad: position, then texture coordinate; vertex arrays read it with a stride of
// 16 bytes.
struct QuadVertex {
    float x = 0;
    float y = 0;
    float s = 0;
    float t = 0;
};

using Quad = std::array<QuadVertex, 4>;

// One image as the engine sees it, copied by value. Copies share the texture, which goes with
// the last of them (or with deleteImageTexture); a record that only describes a buffer has none.
struct ImageTexture {
    // Pixels a padded texture repeats after the picture's last column and row.
    static constexpr int replicatedEdge = 2;

    // The unit square as a triangle strip, texture coordinates scaled to the covered part: drawn
    // as is (fullquad) or upside down (flipquad, for the screen, whose rows run bottom up), or
    // over the picture and its repeated edge (edgequad). Needs width and height.
    void setCoverage(float coveredS, float coveredT);
    // The picture and the repeated edge after it: what a working pass draws, so that the next
    // pass's samples beyond the last column or row see the edge again, as clamping would.
    int edgeWidth() const;
    int edgeHeight() const;

    GLuint texID = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t actualWidth = 0;
    std::int32_t actualHeight = 0;
    float s = 1.0f;
    float t = 1.0f;
    const std::uint8_t* data = nullptr;
    Quad fullquad { { { 0, 0, 0, 0 }, { 1, 0, 1, 0 }, { 0, 1, 0, 1 }, { 1, 1, 1, 1 } } };
    Quad flipquad { { { 0, 0, 0, 1 }, { 1, 0, 1, 1 }, { 0, 1, 0, 0 }, { 1, 1, 1, 0 } } };
    Quad edgequad = fullquad;
    std::shared_ptr<platform::GLTexture> texture;
};
