// JPEG files from outside, whole and scaled the way the medium image and the thumbnail ask for
// them, and their centre quarter decoded alone at half size as a zoomed shot is, with the EXIF
// reader on the same bytes: a decode either fails or gives a picture of the size the header (or
// the region) said, and never runs past the outside limits.
#include "Platform/Graphics/ExifReader.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/JpegCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)ExifReader::orientation(bytes);
    const auto upright = JpegCodec::uprightSize(bytes);
    for (Size minimum : { Size {}, Size { 128, 128 } }) {
        DecodeFailure failure = DecodeFailure::None;
        auto image = Image::fromJPEG(bytes, minimum, DecodeLimits::outside(), &failure);
        if (image.has_value() != (failure == DecodeFailure::None))
            std::abort();
        if (image && !upright)
            std::abort();
        if (image && (image->size().width > upright->width || image->size().height > upright->height))
            std::abort();
    }
    const auto header = JpegCodec::header(bytes);
    if (!header)
        return 0;
    // The centre quarter of the stored picture at half size.
    const int width = JpegCodec::scaledLength(header->width, 4);
    const int height = JpegCodec::scaledLength(header->height, 4);
    const JpegCodec::PixelRegion centre { width / 4, height / 4, std::max(1, width / 2), std::max(1, height / 2) };
    auto region = JpegCodec::decodeRegion(bytes, centre, 4, DecodeLimits::outside());
    if (region && (region->pixels->width() != centre.width || region->pixels->height() != centre.height))
        std::abort();
    return 0;
}
