#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <span>

namespace platform {

// Reads the little the application needs from a JPEG's APP1 "Exif" segment: the orientation
// tag. Anything malformed or missing answers Up, as a camera without the tag means.
class ExifReader {
public:
    // Whether an APP1 payload is Exif (it starts with "Exif\0\0"), not XMP or another APP1 use.
    static bool isExifSegment(std::span<const std::uint8_t> segment);
    // `segment` is the APP1 payload, starting with "Exif\0\0".
    static ImageOrientation orientation(std::span<const std::uint8_t> segment);
    // EXIF's numbering (1 to 8) in the handset's orientations; out-of-range values are Up.
    static ImageOrientation orientationFromExifValue(int value);
};

}
