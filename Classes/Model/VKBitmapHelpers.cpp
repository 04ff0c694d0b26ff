/*
 * Moves between images and raw bytes. createARGBBitmapContext allocates a zero-filled buffer and
 * wraps a drawing context around it. imageFromRGBABuffer copies the caller's bytes into malloc'd
 * memory, sets each pixel's fourth byte to 255, and gives the copy to a pixel buffer whose release
 * function is freeBitmapData.
 */
#include "Classes/Model/VKBitmapHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

std::optional<ARGBBitmap> createARGBBitmapContext(const platform::Image& image)
{
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    // Four bytes per pixel: a width of 100 gives 400 bytes per row, and 100 x 50 pixels gives
    // 20000 bytes.
    std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4;
    ARGBBitmap bitmap;
    // The nothrow new yields null instead of throwing, and the trailing () zero-fills the buffer,
    // so every pixel starts transparent.
    bitmap.data.reset(new (std::nothrow) std::uint8_t[bytesPerRow * height]());
    if (!bitmap.data) {
        std::fputs("Memory not allocated!", stderr);
        return std::nullopt;
    }
    bitmap.context = platform::BitmapContext::wrap(
        bitmap.data.get(), width, height, bytesPerRow, platform::BitmapLayout::RGBAPremultipliedLast);
    if (!bitmap.context) {
        std::fputs("Context not created!", stderr);
        return std::nullopt;
    }
    return bitmap;
}

std::optional<platform::Image> imageFromRGBABuffer(const std::uint8_t* bytes, int width, int height)
{
    // A null buffer and any size the pixel buffer refuses are rejected before anything is
    // allocated.
    if (!bytes || !platform::PixelBuffer::isValidSize(width, height))
        return std::nullopt;
    std::size_t size = static_cast<std::size_t>(width) * height * 4;
    // malloc pairs with the std::free in freeBitmapData, which is passed to adopt as the release
    // function.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
    if (!copy)
        return std::nullopt;
    std::memcpy(copy, bytes, size);
    // Opaque pixels keep 255 in the byte nobody reads, so that later readers never see noise.
    for (std::size_t i = 3; i < size; i += 4)
        copy[i] = 255;
    // Rows are packed with no padding, width x 4 bytes each, matching the copy.
    auto pixels = platform::PixelBuffer::adopt(
        copy, width, height, static_cast<std::size_t>(width) * 4, platform::PixelFormat::RGBX, freeBitmapData);
    if (!pixels)
        return std::nullopt;
    return platform::Image(std::move(pixels));
}

void freeBitmapData(std::uint8_t* data)
{
    std::free(data);
}
