/*
 * Decodes one picture's bytes through `Image::fromData`, with its pixel count capped at what
 * remains of the page's decoded budget. The upright pixels are then copied into a new Cairo ARGB32
 * surface, and its size is added to the running total only when a surface is made.
 */
#include "Platform/UI/WebPictureDecoder.h"

#include "Platform/Graphics/Image.h"

#include <cairo.h>

#include <span>

namespace platform {

namespace {

// Cairo's pixel order on this machine, from the image's R, G, B, A (both premultiplied).
WebPictureDecoder::Picture surfaceOf(const Image& picture)
{
    auto upright = picture.upright();
    if (!upright)
        return nullptr;
    const auto& pixels = upright->pixels();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height());
    // A surface Cairo cannot make has an error status; it is destroyed and null returned.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool opaque = !pixels.hasAlpha();
    for (int y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* from = pixels.row(y);
        // Rows are addressed by Cairo's stride, which may be wider than four bytes per pixel.
        auto* to = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < pixels.width(); ++x, from += 4) {
            const std::uint32_t alpha = opaque ? 255 : from[3];
            // Alpha is in the top byte, then R, G, B: ARGB32 as a native 32-bit word.
            to[x] = alpha << 24 | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
        }
    }
    cairo_surface_mark_dirty(surface);
    return { surface, cairo_surface_destroy };
}

}

WebPictureDecoder::Picture WebPictureDecoder::decode(const std::string& bytes)
{
    // No more pixels than the rest of the budget holds as a surface.
    const long long left = static_cast<long long>(maximumBytes - decodedBytes_) / 4;
    auto limits = DecodeLimits::outside();
    limits.maximumPixels = std::min(limits.maximumPixels, left);
    if (limits.maximumPixels <= 0)
        return nullptr;
    auto picture = Image::fromData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 1.0, limits);
    if (!picture)
        return nullptr;
    auto surface = surfaceOf(*picture);
    if (surface)
        decodedBytes_ += static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()))
            * static_cast<std::size_t>(cairo_image_surface_get_height(surface.get()));
    return surface;
}

}
