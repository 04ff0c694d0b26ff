/*
 * Wraps shared JPEG bytes so that the header is checked at creation and the whole picture is
 * decoded lazily. create reads the header and applies the pixel limit. pixels runs decodeWhole
 * exactly once under a once_flag. decodeRegion decodes from the bytes on every call without
 * touching the cached pixels, and the decoded_ flag lets isDecoded report completion without
 * blocking.
 */
#include "Platform/Graphics/DeferredJpeg.h"

#include <algorithm>
#include <new>

namespace platform {

namespace {

constexpr std::uint8_t midGrey = 128;

}

std::shared_ptr<const DeferredJpeg> DeferredJpeg::create(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits)
{
    if (!bytes)
        return nullptr;
    const auto header = JpegCodec::header(*bytes);
    if (!header || !PixelBuffer::isValidSize(header->width, header->height))
        return nullptr;
    // Multiplied as long long so that a large header cannot overflow int; under outside(), 8000 ×
    // 6000 = 48,000,000 pixels exceeds 40,000,000 and is refused.
    if (limits.maximumPixels > 0 && static_cast<long long>(header->width) * header->height > limits.maximumPixels)
        return nullptr;
    return std::make_shared<const DeferredJpeg>(std::move(bytes), *header, limits);
}

DeferredJpeg::DeferredJpeg(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, JpegCodec::Header header, const DecodeLimits& limits)
    : bytes_(std::move(bytes))
    , header_(header)
    , limits_(limits)
{
}

const std::shared_ptr<const PixelBuffer>& DeferredJpeg::pixels() const
{
    // Concurrent callers wait for the one decode; if decodeWhole throws, the flag stays unset and
    // the next call tries again.
    std::call_once(decodeOnce_, [this] { decodeWhole(); });
    return pixels_;
}

void DeferredJpeg::decodeWhole() const
{
    auto decoded = JpegCodec::decode(*bytes_, {}, limits_);
    // A decode that fails, or that yields a size other than the header's, is replaced, so width()
    // and height() stay true of pixels().
    if (decoded && decoded->pixels->width() == header_.width && decoded->pixels->height() == header_.height) {
        pixels_ = std::move(decoded->pixels);
    } else {
        auto grey = PixelBuffer::allocate(header_.width, header_.height, PixelFormat::RGBX);
        // As any other allocation that fails: there is no picture of this size to hand out.
        if (!grey)
            throw std::bad_alloc();
        std::fill(grey->data(), grey->data() + grey->bytesPerRow() * header_.height, midGrey);
        pixels_ = std::move(grey);
    }
    // Release pairs with the acquire in isDecoded, so a thread that sees true also sees pixels_
    // set.
    decoded_.store(true, std::memory_order_release);
}

std::optional<JpegCodec::Decoded> DeferredJpeg::decodeRegion(JpegCodec::PixelRegion region, int scaleNumerator) const
{
    return JpegCodec::decodeRegion(*bytes_, region, scaleNumerator, limits_);
}

}
