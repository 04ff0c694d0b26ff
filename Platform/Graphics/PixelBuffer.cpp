/*
 * Allocates and frees the pixel memory behind a PixelBuffer. allocate checks the size, takes
 * packed rows of width×4 bytes from allocatePixels, and passes a release that frees them the
 * matching way. adopt accepts memory with its own release and calls that release itself when it
 * refuses the buffer. The destructor runs the release once.
 */
#include "Platform/Graphics/PixelBuffer.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t { 2 } << 20;

// A photo-sized buffer is asked for in huge pages: its first touch then costs a few page faults
// instead of one for every 4 KB, which on a 48 MB picture is more than a quarter turn itself.
std::uint8_t* allocatePixels(std::size_t bytes)
{
    // Below 4 MB plain new[] is used. releasePixels picks delete[] or free by the same test, so
    // both must see the same byte count.
    if (bytes < 2 * kHugePage)
        return new (std::nothrow) std::uint8_t[bytes];
    // Rounds the size up to whole 2 MB units, since aligned_alloc takes a size that is a multiple
    // of the alignment. For example, 5 MB becomes 6 MB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* data = std::aligned_alloc(kHugePage, rounded);
    // The result is ignored because the memory is usable without huge pages.
    if (data)
        (void)::madvise(data, rounded, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(data);
}

void releasePixels(std::uint8_t* data, std::size_t bytes)
{
    if (bytes < 2 * kHugePage)
        delete[] data;
    else
        std::free(data);
}

}

bool PixelBuffer::isValidSize(int width, int height)
{
    // The product is taken in long long so that 32767×32767 cannot overflow. For example,
    // 20000×10000 is 2e8, which is above 2^27 and is refused.
    return width > 0 && height > 0 && width <= maximumDimension && height <= maximumDimension
        && static_cast<long long>(width) * height <= maximumPixels;
}

std::shared_ptr<PixelBuffer> PixelBuffer::allocate(int width, int height, PixelFormat format)
{
    if (!isValidSize(width, height))
        return nullptr;
    // The rows have no padding. isValidSize bounds the size at 2^29 bytes.
    std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4;
    const std::size_t size = bytesPerRow * static_cast<std::size_t>(height);
    auto* data = allocatePixels(size);
    if (!data)
        return nullptr;
    return adopt(data, width, height, bytesPerRow, format, [size](std::uint8_t* bytes) { releasePixels(bytes, size); });
}

std::shared_ptr<PixelBuffer> PixelBuffer::adopt(
    std::uint8_t* data, int width, int height, std::size_t bytesPerRow, PixelFormat format, Release release)
{
    if (!data || !isValidSize(width, height) || bytesPerRow < static_cast<std::size_t>(width) * 4) {
        // A refused buffer still frees the memory handed in, so the caller must not free it after
        // adopt.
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
