#include "Platform/Graphics/PngCodec.h"

#include <algorithm>
#include <cstring>

#include <png.h>

namespace platform {

namespace {

void premultiply(PixelBuffer& pixels)
{
    for (int y = 0; y < pixels.height(); ++y) {
        std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4) {
            unsigned alpha = p[3];
            if (alpha == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
        }
    }
}

// Straight-alpha RGBA, or packed RGB for an opaque buffer: what the PNG file holds.
std::vector<std::uint8_t> fileRows(const PixelBuffer& pixels)
{
    int channels = pixels.hasAlpha() ? 4 : 3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(pixels.width()) * pixels.height() * channels);
    std::uint8_t* out = rows.data();
    for (int y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4, out += channels) {
            unsigned alpha = p[3];
            if (channels == 3 || alpha == 255 || alpha == 0) {
                std::memcpy(out, p, channels);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255 + alpha / 2) / alpha));
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return rows;
}

}

bool PngCodec::isPNG(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::shared_ptr<PixelBuffer> PngCodec::decode(std::span<const std::uint8_t> bytes)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    bool transparent = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    auto pixels = PixelBuffer::allocate(static_cast<int>(image.width), static_cast<int>(image.height),
        transparent ? PixelFormat::RGBAPremultiplied : PixelFormat::RGBX);
    if (!pixels) {
        png_image_free(&image);
        return nullptr;
    }
    if (!png_image_finish_read(
            &image, nullptr, pixels->data(), static_cast<png_int_32>(pixels->bytesPerRow()), nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    if (transparent)
        premultiply(*pixels);
    return pixels;
}

std::vector<std::uint8_t> PngCodec::encode(const PixelBuffer& pixels)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width());
    image.height = static_cast<png_uint_32>(pixels.height());
    image.format = pixels.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rows = fileRows(pixels);
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rows.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    encoded.resize(size);
    return encoded;
}

}
