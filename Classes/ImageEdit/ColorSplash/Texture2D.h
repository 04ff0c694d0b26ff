#pragma once

#include "Platform/GL/GLObject.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Image;
}

// A GL texture made from raw pixels, a picture or a line of text, that draws itself as a textured
// rectangle. The picture's top row lies at texture coordinate t = 0; maxS and maxT are where the
// content ends in a texture padded to powers of two. Made and drawn with the renderer's context
// current; its name goes with it.
class Texture2D {
public:
    // Texel layouts, by the codes callers pass.
    static constexpr std::int32_t kTexture2DPixelFormat_RGBA8888 = 1;
    static constexpr std::int32_t kTexture2DPixelFormat_RGB565 = 2;
    static constexpr std::int32_t kTexture2DPixelFormat_A8 = 3;
    // A side above this is halved, with the content, until it fits.
    static constexpr std::uint32_t largestSide = 1024;

    // Empty for a format code other than the three above. Null pixels leave the storage
    // undefined (for a texture that is rendered into).
    static std::shared_ptr<Texture2D> initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(const void* data,
        std::int32_t pixelFormat, std::uint32_t width, std::uint32_t height, platform::Size contentSize, GLenum filter);
    // Alpha-only for a mask, RGBA for a picture with alpha, RGB 5-6-5 for an opaque one; the
    // orientation is not applied.
    // Empty, with "Image is Null" on the console, without a picture.
    static std::shared_ptr<Texture2D> initWithImageFilter(const std::optional<platform::Image>& image, GLenum filter);
    // Alpha-only: white text on nothing, top-down, in a texture of the dimensions rounded up to
    // powers of two.
    static std::shared_ptr<Texture2D> initWithStringDimensionsAlignmentFontNameFontSize(std::string_view text,
        platform::Size dimensions, platform::TextAlignment alignment, std::string_view fontName, double fontSize);

    Texture2D(platform::GLTexture texture, std::int32_t pixelFormat, std::uint32_t width, std::uint32_t height,
        platform::Size contentSize);

    // The caller has the vertex and texture-coordinate arrays switched on. The rectangles go in
    // one draw, blended in their order.
    void drawInRects(const std::vector<platform::Rect>& rects) const;
    void drawAtPoint(platform::Point point) const;
    std::string description() const;

    GLuint name() const { return _name_.name(); }
    platform::Size contentSize() const { return _size_; }
    std::uint32_t pixelsWide() const { return _width_; }
    std::uint32_t pixelsHigh() const { return _height_; }
    std::int32_t pixelFormat() const { return _format_; }
    float maxS() const { return _maxS_; }
    float maxT() const { return _maxT_; }

private:
    void drawQuad(float x, float y, float width, float height) const;

    platform::GLTexture _name_;
    platform::Size _size_;
    std::uint32_t _width_ = 0;
    std::uint32_t _height_ = 0;
    std::int32_t _format_ = 0;
    float _maxS_ = 0;
    float _maxT_ = 0;
};
