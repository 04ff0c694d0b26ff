#pragma once

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>

// A bitmap the caller draws into and then reads: R, G, B, A bytes with premultiplied alpha,
// rows of width x 4 bytes. The caller owns the bytes; the context draws into them and goes
// first when both are dropped.
struct ARGBBitmap {
    std::unique_ptr<std::uint8_t[]> data;
    std::unique_ptr<platform::BitmapContext> context;
};

// Of the image's pixel size, cleared to transparent. Failures are told on the standard error
// stream ("Memory not allocated!", "Context not created!") and answer nothing.
std::optional<ARGBBitmap> createARGBBitmapContext(const platform::Image& image);

// An image over a copy of width x height x 4 bytes; the fourth byte of each pixel is not read,
// so the image is opaque. The caller's buffer stays the caller's.
std::optional<platform::Image> imageFromRGBABuffer(const std::uint8_t* bytes, int width, int height);

// Frees a copy made by imageFromRGBABuffer once its image is gone.
void freeBitmapData(std::uint8_t* data);
