#pragma once

#include "Platform/Graphics/DecodeLimits.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// PNG through libpng. Every input (palette, grey, 16-bit, transparency chunk) comes out as 8-bit
// pixels: RGBX when the picture is opaque, premultiplied RGBA when it has transparency.
class PngCodec {
public:
    static bool isPNG(std::span<const std::uint8_t> bytes);
    // A picture that would go past the limits, or whose data ends early, is refused; `failure`,
    // when given, says why a decode gave nothing.
    static std::shared_ptr<PixelBuffer> decode(std::span<const std::uint8_t> bytes,
        const DecodeLimits& limits = DecodeLimits::outside(), DecodeFailure* failure = nullptr);
    // 8-bit RGB for an opaque buffer, RGBA (straight alpha) otherwise; empty on failure.
    static std::vector<std::uint8_t> encode(const PixelBuffer& pixels);
};

}
