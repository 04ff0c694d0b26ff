#pragma once

#include "Platform/Graphics/DecodeLimits.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// JPEG through libjpeg-turbo. Decoding always gives RGBX (grey and CMYK pictures are turned
// into RGB); encoding writes baseline JFIF with no other metadata.
class JpegCodec {
public:
    struct Decoded {
        std::shared_ptr<PixelBuffer> pixels;
        ImageOrientation orientation = ImageOrientation::Up;
    };
    // What the header says: the stored size (before the orientation) and the orientation.
    struct Header {
        int width = 0;
        int height = 0;
        ImageOrientation orientation = ImageOrientation::Up;
    };
    // Whole pixels of the stored picture (before the orientation), at the decode's scale.
    struct PixelRegion {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    static bool isJPEG(std::span<const std::uint8_t> bytes);
    // With a minimum size, the decoder scales by 1/8 steps on its own (far cheaper than decoding
    // everything and shrinking afterwards), staying at or above that upright size. A picture that
    // would go past the limits is refused; `failure`, when given, says why a decode gave nothing.
    static std::optional<Decoded> decode(std::span<const std::uint8_t> bytes, Size minimumSize = {},
        const DecodeLimits& limits = DecodeLimits::outside(), DecodeFailure* failure = nullptr);
    // The part of the picture inside `region`, decoded at scaleNumerator/8 (the region is given
    // at that scale): rows above it are only read past, rows below it never, and columns beside
    // it are not turned into pixels. Empty when the region lies outside the scaled picture.
    static std::optional<Decoded> decodeRegion(std::span<const std::uint8_t> bytes, PixelRegion region,
        int scaleNumerator, const DecodeLimits& limits = DecodeLimits::outside(), DecodeFailure* failure = nullptr);
    // The picture's size once turned upright, read from the header alone.
    static std::optional<Size> uprightSize(std::span<const std::uint8_t> bytes);
    static std::optional<Header> header(std::span<const std::uint8_t> bytes);
    // The size libjpeg gives a side of `length` pixels at scaleNumerator/8.
    static int scaledLength(int length, int scaleNumerator);
    // Quality 0.0 to 1.0; empty on failure.
    static std::vector<std::uint8_t> encode(const PixelBuffer& pixels, double quality);
    // The DCT scale numerator (over 8) that decode picks for a picture of the given size.
    static int scaleNumerator(Size pictureSize, Size minimumSize);
};

}
