#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// How four bytes make a pixel, in memory order.
enum class PixelFormat {
    // Red, green, blue, alpha; colour premultiplied by alpha.
    RGBAPremultiplied,
    // Red, green, blue, then a byte nobody reads: the picture is opaque.
    RGBX,
    // Coverage alone, in the fourth byte, the colour bytes zero: a mask, with no colour space.
    // Drawn like any picture it covers as black at its coverage.
    Mask,
};

// The pixels behind an Image: rows top to bottom, four bytes a pixel. Images share one buffer
// and never write to it; only its maker fills it before handing it over.
class PixelBuffer {
public:
    using Release = std::function<void(std::uint8_t*)>;

    // The largest width or height a buffer may have (the drawing library's own limit).
    static constexpr int maximumDimension = 32767;
    // A file's header alone must not make us reserve gigabytes: about 134 megapixels at most,
    // far above any camera picture.
    static constexpr long long maximumPixels = 1LL << 27;

    // Uninitialised pixels, rows of width x 4 bytes; empty when the size is out of range or the
    // memory cannot be had.
    static std::shared_ptr<PixelBuffer> allocate(int width, int height, PixelFormat format);
    // Takes over memory that `release` frees when the buffer goes.
    static std::shared_ptr<PixelBuffer> adopt(
        std::uint8_t* data, int width, int height, std::size_t bytesPerRow, PixelFormat format, Release release);

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer();

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    PixelFormat format() const { return format_; }
    bool hasAlpha() const { return format_ != PixelFormat::RGBX; }
    bool isMask() const { return format_ == PixelFormat::Mask; }
    const std::uint8_t* data() const { return data_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* row(int y) const { return data_ + static_cast<std::size_t>(y) * bytesPerRow_; }
    std::uint8_t* row(int y) { return data_ + static_cast<std::size_t>(y) * bytesPerRow_; }

    static bool isValidSize(int width, int height);

private:
    PixelBuffer(
        std::uint8_t* data, int width, int height, std::size_t bytesPerRow, PixelFormat format, Release release);

    std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::size_t bytesPerRow_ = 0;
    PixelFormat format_ = PixelFormat::RGBAPremultiplied;
    Release release_;
};

}
