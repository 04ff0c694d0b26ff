#pragma once

#include "Platform/Graphics/DecodeLimits.h"
#include "Platform/Graphics/JpegCodec.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// A JPEG behind an image whose pixels are decoded only when something first needs them, as the
// handset's pictures made from data are: the header is read at once, the whole picture is
// decoded once by whichever thread asks first, and a part or a reduced copy can be decoded
// straight from the bytes without it.
class DeferredJpeg {
public:
    // Empty when the header cannot be read.
    static std::shared_ptr<const DeferredJpeg> create(
        std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits);

    DeferredJpeg(
        std::shared_ptr<const std::vector<std::uint8_t>> bytes, JpegCodec::Header header, const DecodeLimits& limits);

    // The stored size, before the orientation.
    int width() const { return header_.width; }
    int height() const { return header_.height; }
    ImageOrientation orientation() const { return header_.orientation; }
    // Every pixel. A picture whose data fails after its header read well comes out mid-grey at
    // its size, so that everything measured from the header stays true.
    const std::shared_ptr<const PixelBuffer>& pixels() const;
    bool isDecoded() const { return decoded_.load(std::memory_order_acquire); }
    std::optional<JpegCodec::Decoded> decodeRegion(JpegCodec::PixelRegion region, int scaleNumerator) const;

private:
    void decodeWhole() const;

    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    JpegCodec::Header header_;
    DecodeLimits limits_;
    mutable std::once_flag decodeOnce_;
    mutable std::shared_ptr<const PixelBuffer> pixels_;
    mutable std::atomic<bool> decoded_ { false };
};

}
