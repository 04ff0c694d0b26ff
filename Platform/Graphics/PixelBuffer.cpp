#include "Platform/Graphics/PixelBuffer.h"

#include <new>

namespace platform {

bool PixelBuffer::isValidSize(int width, int height)
{
    return width > 0 && height > 0 && width <= maximumDimension && height <= maximumDimension
        && static_cast<long long>(width) * height <= maximumPixels;
}

std::shared_ptr<PixelBuffer> PixelBuffer::allocate(int width, int height, PixelFormat format)
{
    if (!isValidSize(width, height))
        return nullptr;
    std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4;
    auto* data = new (std::nothrow) std::uint8_t[bytesPerRow * static_cast<std::size_t>(height)];
    if (!data)
        return nullptr;
    return adopt(data, width, height, bytesPerRow, format, [](std::uint8_t* bytes) { delete[] bytes; });
}

std::shared_ptr<PixelBuffer> PixelBuffer::adopt(
    std::uint8_t* data, int width, int height, std::size_t bytesPerRow, PixelFormat format, Release release)
{
    if (!data || !isValidSize(width, height) || bytesPerRow < static_cast<std::size_t>(width) * 4) {
        if (data && release)
            release(data);
        return nullptr;
    }
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(data, width, height, bytesPerRow, format, std::move(release)));
}

PixelBuffer::PixelBuffer(
    std::uint8_t* data, int width, int height, std::size_t bytesPerRow, PixelFormat format, Release release)
    : data_(data)
    , width_(width)
    , height_(height)
    , bytesPerRow_(bytesPerRow)
    , format_(format)
    , release_(std::move(release))
{
}

PixelBuffer::~PixelBuffer()
{
    if (release_)
        release_(data_);
}

}
