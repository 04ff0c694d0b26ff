/*
 * Finds the orientation tag in an Exif APP1 payload. After the six-byte header, TiffView reads the
 * TIFF byte order and magic number, and offsets counted from the TIFF start lead to the first IFD
 * and its 12-byte entries. Every failure becomes an empty result, which orientation turns into
 * value 1 and so into Up.
 */
#include "Platform/Graphics/ExifReader.h"

#include <array>
#include <cstring>
#include <optional>

namespace platform {

namespace {

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t shortType = 3;

class TiffView {
public:
    explicit TiffView(std::span<const std::uint8_t> tiff)
        : tiff_(tiff)
    {
    }

    bool readByteOrder()
    {
        if (tiff_.size() < 8)
            return false;
        if (tiff_[0] == 'I' && tiff_[1] == 'I')
            littleEndian_ = true;
        else if (tiff_[0] == 'M' && tiff_[1] == 'M')
            littleEndian_ = false;
        else
            return false;
        // The magic number 42 is read in the byte order just chosen, so both II and MM data pass.
        return read16(2) == 42;
    }

    std::optional<std::uint16_t> read16(std::size_t offset) const
    {
        // Checked as two comparisons so that a large offset cannot wrap around when 2 is added.
        if (offset > tiff_.size() || tiff_.size() - offset < 2)
            return std::nullopt;
        std::uint8_t lo = tiff_[offset + (littleEndian_ ? 0 : 1)];
        std::uint8_t hi = tiff_[offset + (littleEndian_ ? 1 : 0)];
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }

    std::optional<std::uint32_t> read32(std::size_t offset) const
    {
        auto first = read16(offset);
        auto second = read16(offset + 2);
        if (!first || !second)
            return std::nullopt;
        // Joins two 16-bit halves in the data's order: little-endian bytes 08 00 00 00 give first
        // 8 and second 0, hence 8.
        return littleEndian_ ? (std::uint32_t(*second) << 16 | *first) : (std::uint32_t(*first) << 16 | *second);
    }

private:
    std::span<const std::uint8_t> tiff_;
    bool littleEndian_ = true;
};

constexpr std::array<std::uint8_t, 6> exifHeader { 'E', 'x', 'i', 'f', 0, 0 };

std::optional<int> orientationValue(std::span<const std::uint8_t> segment)
{
    if (!ExifReader::isExifSegment(segment))
        return std::nullopt;
    // Offsets inside the TIFF count from its first byte, so the Exif header is cut off first.
    TiffView tiff(segment.subspan(exifHeader.size()));
    if (!tiff.readByteOrder())
        return std::nullopt;
    // Offset of the first IFD, whose first two bytes hold its entry count.
    auto ifd = tiff.read32(4);
    if (!ifd)
        return std::nullopt;
    auto count = tiff.read16(*ifd);
    if (!count)
        return std::nullopt;
    for (std::size_t i = 0; i < *count; ++i) {
        // Each entry is 12 bytes: tag, type, count and a 4-byte value field.
        std::size_t entry = *ifd + 2 + i * 12;
        auto tag = tiff.read16(entry);
        if (!tag)
            return std::nullopt;
        if (*tag != orientationTag)
            continue;
        // Only a SHORT value is read; any other type gives up rather than guessing.
        if (tiff.read16(entry + 2) != shortType)
            return std::nullopt;
        // A single SHORT sits in the first two bytes of the value field, at entry + 8.
        auto value = tiff.read16(entry + 8);
        if (!value)
            return std::nullopt;
        return *value;
    }
    return std::nullopt;
}

}

ImageOrientation ExifReader::orientationFromExifValue(int value)
{
    switch (value) {
    case 2:
        return ImageOrientation::UpMirrored;
    case 3:
        return ImageOrientation::Down;
    case 4:
        return ImageOrientation::DownMirrored;
    case 5:
        return ImageOrientation::LeftMirrored;
    case 6:
        return ImageOrientation::Right;
    case 7:
        return ImageOrientation::RightMirrored;
    case 8:
        return ImageOrientation::Left;
    default:
        // Covers 1 and every value outside 1 to 8.
        return ImageOrientation::Up;
    }
}

bool ExifReader::isExifSegment(std::span<const std::uint8_t> segment)
{
    return segment.size() >= exifHeader.size()
        && std::memcmp(segment.data(), exifHeader.data(), exifHeader.size()) == 0;
}

ImageOrientation ExifReader::orientation(std::span<const std::uint8_t> segment)
{
    // A missing or unreadable tag counts as 1, so an Exif value of 6 gives Right and a broken
    // segment gives Up.
    return orientationFromExifValue(orientationValue(segment).value_or(1));
}

}
