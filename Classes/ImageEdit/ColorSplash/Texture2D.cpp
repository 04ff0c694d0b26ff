/*
 * Builds GL textures from raw pixels, from a picture or from text, and draws them as textured
 * rectangles. Pictures and text are first drawn into a bitmap context whose sides are powers of
 * two. Their rows are then packed, and RGB 5-6-5 texels are converted, before the one upload path
 * creates the texture. Every texture keeps maxS and maxT, which are the fractions of its width and
 * height that hold content. Both draw methods use them so that the padding never shows. The GL
 * context must be current for every call.
 */
#include "Classes/ImageEdit/ColorSplash/Texture2D.h"

#include "Platform/Foundation/Console.h"
#include "Platform/GL/GLBindGuard.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What one format code needs: the GL format and type for the upload, and the layout of the bitmap
// context that the content is drawn into first.
struct Layout {
    GLenum format;
    GLenum type;
    platform::BitmapLayout bitmap;
    std::size_t bytesPerPixel;
};

// Only the three format codes have a layout, and every other value gives nullopt. Callers turn
// that nullopt into an empty result.
std::optional<Layout> layoutOf(std::int32_t pixelFormat)
{
    switch (pixelFormat) {
    case Texture2D::kTexture2DPixelFormat_RGBA8888:
        return Layout { GL_RGBA, GL_UNSIGNED_BYTE, platform::BitmapLayout::RGBAPremultipliedLast, 4 };
    case Texture2D::kTexture2DPixelFormat_RGB565:
        return Layout { GL_RGB, GL_UNSIGNED_SHORT_5_6_5, platform::BitmapLayout::RGBXSkipLast, 2 };
    case Texture2D::kTexture2DPixelFormat_A8:
        return Layout { GL_ALPHA, GL_UNSIGNED_BYTE, platform::BitmapLayout::Alpha8, 1 };
    default:
        return std::nullopt;
    }
}

// A mask keeps its coverage alone; colour keeps alpha only when the picture has some.
std::int32_t formatFor(const platform::Image& image)
{
    if (image.isMask())
        return Texture2D::kTexture2DPixelFormat_A8;
    return image.hasAlpha() ? Texture2D::kTexture2DPixelFormat_RGBA8888 : Texture2D::kTexture2DPixelFormat_RGB565;
}

// Rounds up first, then takes at least 1, then the next power of two: 300.2 becomes 301 and then
// 512, 256 stays 256, and 0 becomes 1.
std::uint32_t powerOfTwoAtLeast(double side)
{
    return std::bit_ceil(static_cast<std::uint32_t>(std::max(1.0, std::ceil(side))));
}

// The context's rows packed to the texture's width, converted to the texel layout.
std::vector<std::uint8_t> texels(platform::BitmapContext& context, std::int32_t pixelFormat)
{
    const auto width = static_cast<std::size_t>(context.width());
    const auto height = static_cast<std::size_t>(context.height());
    // RGB 5-6-5 is drawn four bytes a pixel (RGBX) and narrowed below, so only A8 draws one byte.
    const std::size_t drawnBytes = pixelFormat == Texture2D::kTexture2DPixelFormat_A8 ? 1 : 4;
    std::vector<std::uint8_t> packed(width * height * drawnBytes);
    // Copying row by row drops any padding at the end of the context's rows, since bytesPerRow can
    // exceed width times drawnBytes.
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(
            packed.data() + y * width * drawnBytes, context.data() + y * context.bytesPerRow(), width * drawnBytes);
    if (pixelFormat != Texture2D::kTexture2DPixelFormat_RGB565)
        return packed;
    std::vector<std::uint8_t> converted(width * height * 2);
    for (std::size_t i = 0; i < width * height; ++i) {
        const std::uint8_t* p = packed.data() + i * 4;
        // Keeps the top 5, 6 and 5 bits of red, green and blue: (255, 128, 0) gives (31 << 11) |
        // (32 << 5) | 0 = 0xFC00. The fourth byte is skipped.
        const auto texel = static_cast<std::uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        // Stored in native byte order, which is how GL reads GL_UNSIGNED_SHORT_5_6_5 texels.
        std::memcpy(converted.data() + i * 2, &texel, 2);
    }
    return converted;
}

}

Texture2D::Texture2D(platform::GLTexture texture, std::int32_t pixelFormat, std::uint32_t width, std::uint32_t height,
    platform::Size contentSize)
    : _name_(std::move(texture))
    , _size_(contentSize)
    , _width_(width)
    , _height_(height)
    , _format_(pixelFormat)
    , _maxS_(static_cast<float>(contentSize.width / width))
    , _maxT_(static_cast<float>(contentSize.height / height))
{
}

std::shared_ptr<Texture2D> Texture2D::initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(const void* data,
    std::int32_t pixelFormat, std::uint32_t width, std::uint32_t height, platform::Size contentSize, GLenum filter)
{
    const auto layout = layoutOf(pixelFormat);
    if (!layout)
        return nullptr;
    // Nothing is uploaded when the format is unknown or no texture name can be made.
    auto texture = platform::GLTexture::generate();
    if (!texture)
        return nullptr;
    glEnable(GL_TEXTURE_2D);
    {
        platform::GLTextureBinding bind(texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
        // Clamping keeps filtering at the content's edges from blending in texels from the
        // opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows of one- and two-byte texels are packed, whatever their width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout->format), static_cast<GLsizei>(width),
            static_cast<GLsizei>(height), 0, layout->format, layout->type, data);
        // Puts back GL's default alignment, so later uploads see the usual state.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    return std::make_shared<Texture2D>(std::move(texture), pixelFormat, width, height, contentSize);
}

std::shared_ptr<Texture2D> Texture2D::initWithImageFilter(const std::optional<platform::Image>& image, GLenum filter)
{
    if (!image) {
        platform::log("Image is Null");
        return nullptr;
    }
    const std::int32_t pixelFormat = formatFor(*image);
    const auto imageWidth = static_cast<double>(image->pixelWidth());
    const auto imageHeight = static_cast<double>(image->pixelHeight());
    std::uint32_t width = powerOfTwoAtLeast(imageWidth);
    std::uint32_t height = powerOfTwoAtLeast(imageHeight);
    platform::Size content { imageWidth, imageHeight };
    double scale = 1.0;
    // Halves both sides together, which keeps the aspect. A 1500 x 800 picture rounds to 2048 x
    // 1024, then halves once to 1024 x 512 with content 750 x 400 and scale 0.5.
    while (width > largestSide || height > largestSide) {
        width /= 2;
        height /= 2;
        content = { content.width / 2, content.height / 2 };
        scale /= 2;
    }
    auto context = platform::BitmapContext::create(
        static_cast<int>(width), static_cast<int>(height), layoutOf(pixelFormat)->bitmap);
    if (!context)
        return nullptr;
    // The picture's top row goes to the buffer's first row, which is the context's top.
    context->clearRect({ 0, 0, static_cast<double>(width), static_cast<double>(height) });
    // Lifts the content to the top of the buffer: a 512-high texture with content 400 is moved up
    // by 112.
    context->translateCTM(0, height - content.height);
    if (scale != 1.0)
        context->scaleCTM(scale, scale);
    // Drawn at the picture's own size, so that the scale set above shrinks it to the content size.
    context->drawImage({ 0, 0, imageWidth, imageHeight }, *image);
    const auto pixels = texels(*context, pixelFormat);
    return initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(
        pixels.data(), pixelFormat, width, height, content, filter);
}

std::shared_ptr<Texture2D> Texture2D::initWithStringDimensionsAlignmentFontNameFontSize(std::string_view text,
    platform::Size dimensions, platform::TextAlignment alignment, std::string_view fontName, double fontSize)
{
    // The text keeps the caller's dimensions as its content size; only the texture is rounded up.
    const std::uint32_t width = powerOfTwoAtLeast(dimensions.width);
    const std::uint32_t height = powerOfTwoAtLeast(dimensions.height);
    auto context = platform::BitmapContext::create(
        static_cast<int>(width), static_cast<int>(height), platform::BitmapLayout::Alpha8);
    if (!context)
        return nullptr;
    // Flips the y axis so that lines of text run downwards from the buffer's first row.
    context->translateCTM(0, height);
    context->scaleCTM(1, -1);
    // White fill on a cleared alpha-only context leaves the text's coverage as the alpha value.
    context->setFillColor(platform::Color { 1, 1, 1, 1 });
    context->drawTextInRect(text, { 0, 0, dimensions.width, dimensions.height },
        platform::Font::named(fontName, fontSize), alignment, platform::LineBreakMode::WordWrap);
    const auto pixels = texels(*context, kTexture2DPixelFormat_A8);
    return initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(
        pixels.data(), kTexture2DPixelFormat_A8, width, height, dimensions, GL_LINEAR);
}

void Texture2D::drawInRects(const std::vector<platform::Rect>& rects) const
{
    if (rects.empty())
        return;
    // Two triangles a rectangle, split along the same diagonal as a strip of four corners.
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> coordinates;
    // Six corners a rectangle, at three position floats and two coordinate floats each.
    vertices.reserve(rects.size() * 18);
    coordinates.reserve(rects.size() * 12);
    for (const platform::Rect& rect : rects) {
        const auto x0 = static_cast<GLfloat>(rect.origin.x);
        const auto y0 = static_cast<GLfloat>(rect.origin.y);
        const auto x1 = static_cast<GLfloat>(rect.origin.x + rect.size.width);
        const auto y1 = static_cast<GLfloat>(rect.origin.y + rect.size.height);
        vertices.insert(vertices.end(), { x0, y0, 0, x1, y0, 0, x0, y1, 0, x0, y1, 0, x1, y0, 0, x1, y1, 0 });
        // The lower corners (y0) take t = maxT and the upper ones t = 0, so the picture's top row
        // lands at the top edge.
        coordinates.insert(coordinates.end(), { 0, _maxT_, _maxS_, _maxT_, 0, 0, 0, 0, _maxS_, _maxT_, _maxS_, 0 });
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, _name_.name());
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
    // One draw call covers every rectangle, with six vertices for each.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(rects.size() * 6));
}

void Texture2D::drawAtPoint(platform::Point point) const
{
    // The content's size in pixels: 512 times 0.586 gives back about 300. Subtracting half of each
    // side centres the quad on the point.
    const float width = static_cast<float>(_width_) * _maxS_;
    const float height = static_cast<float>(_height_) * _maxT_;
    drawQuad(static_cast<float>(point.x) - width / 2, static_cast<float>(point.y) - height / 2, width, height);
}

void Texture2D::drawQuad(float x, float y, float width, float height) const
{
    // Corners in strip order: lower left, lower right, upper left, upper right, each paired with
    // its texture coordinate above.
    const std::array<GLfloat, 8> coordinates { 0, _maxT_, _maxS_, _maxT_, 0, 0, _maxS_, 0 };
    const std::array<GLfloat, 12> vertices { x, y, 0, x + width, y, 0, x, y + height, 0, x + width, y + height, 0 };
    glBindTexture(GL_TEXTURE_2D, _name_.name());
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

std::string Texture2D::description() const
{
    // snprintf cuts the text to fit 160 characters. Casting the address to unsigned keeps only its
    // low 32 bits.
    std::array<char, 160> text {};
    std::snprintf(text.data(), text.size(),
        "<Texture2D = %08X | Name = %i | Dimensions = %ix%i | Coordinates = (%.2f, %.2f)>",
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)), static_cast<int>(name()),
        static_cast<int>(_width_), static_cast<int>(_height_), static_cast<double>(_maxS_),
        static_cast<double>(_maxT_));
    return text.data();
}
