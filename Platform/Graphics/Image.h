#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/DecodeLimits.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class DeferredJpeg;
struct ImageRegion;

// The handset's eight image orientations, in its numbering: how the stored pixels must be
// turned to show the picture upright.
enum class ImageOrientation {
    Up = 0,
    Down = 1, // turned 180 degrees
    Left = 2, // turned 90 degrees counter-clockwise
    Right = 3, // turned 90 degrees clockwise
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// Left and right orientations swap width and height.
bool isTransposed(ImageOrientation orientation);

// An immutable picture: shared pixels, a scale (pixels per point) and an orientation. Copies
// share the pixels, so passing images around is cheap.
class Image {
public:
    explicit Image(std::shared_ptr<const PixelBuffer> pixels, double scale = 1.0,
        ImageOrientation orientation = ImageOrientation::Up);

    // A JPEG (orientation from its EXIF data) or a PNG; empty when the bytes are neither, broken,
    // or past the limits (outside input unless the caller knows better). `failure`, when given,
    // says why.
    static std::optional<Image> fromData(std::span<const std::uint8_t> bytes, double scale = 1.0,
        const DecodeLimits& limits = DecodeLimits::outside(), DecodeFailure* failure = nullptr);
    // A JPEG decoded at a reduced size where the format allows: the upright result is at least
    // `minimumSize` pixels in both directions when the picture has that many (zero means full size).
    static std::optional<Image> fromJPEG(std::span<const std::uint8_t> bytes, Size minimumSize = {},
        const DecodeLimits& limits = DecodeLimits::outside(), DecodeFailure* failure = nullptr);
    // A JPEG whose header is read now and whose pixels are decoded the first time something needs
    // them, as the handset's pictures made from data are; until then a part or a reduced copy
    // (regionAtLeast, reducedAtLeast) decodes only what it needs. Empty when the header cannot
    // be read or is past the limits.
    static std::optional<Image> fromJPEGDeferred(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
        double scale = 1.0, const DecodeLimits& limits = DecodeLimits::outside());
    // A file named "...@2x.ext" is taken at scale 2.
    static std::optional<Image> fromFile(const std::filesystem::path& path,
        const DecodeLimits& limits = DecodeLimits::outside(), DecodeFailure* failure = nullptr);

    // Points, after the orientation: what a person sees.
    Size size() const;
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    int pixelWidth() const;
    int pixelHeight() const;
    bool hasAlpha() const;
    // Coverage without colour (from an alpha-only context).
    bool isMask() const;
    // The stored bitmap, not turned by the orientation (what a GL upload takes).
    const PixelBuffer& pixels() const { return *sharedPixels(); }
    const std::shared_ptr<const PixelBuffer>& sharedPixels() const;

    // The part of the picture covering `rect` (points, upright) and where that part lies, in
    // points. A deferred JPEG not decoded yet gives only the whole pixels around `rect`, decoded
    // at the smallest scale that keeps at least `minimumPixels` across them upright; any other
    // image gives the whole picture. Empty when `rect` misses the picture or the decode fails.
    std::optional<ImageRegion> regionAtLeast(const Rect& rect, Size minimumPixels) const;
    // The whole picture with as few pixels as keep `minimumPixels` upright where that is cheaper
    // than every pixel (a deferred JPEG not decoded yet); the image itself otherwise.
    Image reducedAtLeast(Size minimumPixels) const;

    Image withOrientation(ImageOrientation orientation) const;
    Image withScale(double scale) const;
    // Maps a place in the stored bitmap (pixels, y down) to its place in the upright picture.
    AffineTransform orientationTransform() const;
    // The same picture with its pixels turned upright; empty only when memory runs out.
    std::optional<Image> upright() const;

    // Encoded upright, with no metadata; empty on failure. Quality runs from 0.0 to 1.0.
    std::vector<std::uint8_t> jpegData(double quality) const;
    std::vector<std::uint8_t> pngData() const;

private:
    Image(std::shared_ptr<const DeferredJpeg> deferred, double scale);

    // Exactly one of the two is set.
    std::shared_ptr<const PixelBuffer> pixels_;
    std::shared_ptr<const DeferredJpeg> deferred_;
    double scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
};

struct ImageRegion {
    Image image;
    // Where the image lies in the picture it came from, in that picture's points.
    Rect rect;
};

}
