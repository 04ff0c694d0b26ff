/*
 * Builds images from JPEG or PNG bytes or files, either decoded at once into a shared pixel buffer
 * or kept as a JPEG whose pixels are decoded later. Sizes are reported in points after the
 * orientation is applied, while pixel sizes stay those of the stored bitmap. For a JPEG not
 * decoded yet, regionAtLeast maps an upright rectangle back to stored pixels, picks a reduced JPEG
 * decode scale and decodes only that part. upright redraws the pixels with no turn, and the
 * encoders always work from that upright copy.
 */
#include "Platform/Graphics/Image.h"

#include "Platform/Graphics/DeferredJpeg.h"
#include "Platform/Graphics/JpegCodec.h"
#include "Platform/Graphics/PngCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

bool isTransposed(ImageOrientation orientation)
{
    switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        return true;
    default:
        return false;
    }
}

// A scale that is zero, negative or NaN fails the test and becomes 1.0, so size() never divides by
// zero or flips sign.
Image::Image(std::shared_ptr<const PixelBuffer> pixels, double scale, ImageOrientation orientation)
    : pixels_(std::move(pixels))
    , scale_(scale > 0.0 ? scale : 1.0)
    , orientation_(orientation)
{
}

// orientation_ reads deferred_ after it has been moved in, which holds only because deferred_ is
// declared before orientation_; the caller must pass a non-null pointer, as fromJPEGDeferred does.
Image::Image(std::shared_ptr<const DeferredJpeg> deferred, double scale)
    : deferred_(std::move(deferred))
    , scale_(scale > 0.0 ? scale : 1.0)
    , orientation_(deferred_->orientation())
{
}

std::optional<Image> Image::fromJPEGDeferred(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, double scale, const DecodeLimits& limits)
{
    auto deferred = DeferredJpeg::create(std::move(bytes), limits);
    if (!deferred)
        return std::nullopt;
    return Image(std::move(deferred), scale);
}

int Image::pixelWidth() const
{
    return deferred_ ? deferred_->width() : pixels_->width();
}

int Image::pixelHeight() const
{
    return deferred_ ? deferred_->height() : pixels_->height();
}

bool Image::hasAlpha() const
{
    // Short-circuits for a deferred JPEG, so asking never reaches its pixels.
    return !deferred_ && pixels_->hasAlpha();
}

bool Image::isMask() const
{
    return !deferred_ && pixels_->isMask();
}

const std::shared_ptr<const PixelBuffer>& Image::sharedPixels() const
{
    // pixels() goes through here too, so for a deferred JPEG it depends on whatever
    // deferred_->pixels() returns.
    return deferred_ ? deferred_->pixels() : pixels_;
}

std::optional<Image> Image::fromData(
    std::span<const std::uint8_t> bytes, double scale, const DecodeLimits& limits, DecodeFailure* failure)
{
    // Checked by signature, JPEG first; only a JPEG carries an orientation, and a PNG is always
    // Up.
    if (JpegCodec::isJPEG(bytes)) {
        auto decoded = JpegCodec::decode(bytes, {}, limits, failure);
        if (!decoded)
            return std::nullopt;
        return Image(std::move(decoded->pixels), scale, decoded->orientation);
    }
    if (PngCodec::isPNG(bytes)) {
        auto pixels = PngCodec::decode(bytes, limits, failure);
        if (!pixels)
            return std::nullopt;
        return Image(std::move(pixels), scale);
    }
    if (failure)
        *failure = DecodeFailure::NotThisFormat;
    return std::nullopt;
}

std::optional<Image> Image::fromJPEG(
    std::span<const std::uint8_t> bytes, Size minimumSize, const DecodeLimits& limits, DecodeFailure* failure)
{
    auto decoded = JpegCodec::decode(bytes, minimumSize, limits, failure);
    if (!decoded)
        return std::nullopt;
    // Scale stays 1.0 because minimumSize is counted in pixels, not points.
    return Image(std::move(decoded->pixels), 1.0, decoded->orientation);
}

std::optional<Image> Image::fromFile(
    const std::filesystem::path& path, const DecodeLimits& limits, DecodeFailure* failure)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A file that cannot be opened is reported like bytes of an unknown format.
        if (failure)
            *failure = DecodeFailure::NotThisFormat;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::string stem = path.stem().string();
    double scale = stem.ends_with("@2x") ? 2.0 : 1.0;
    return fromData(bytes, scale, limits, failure);
}

Size Image::size() const
{
    Size pixels { pixelWidth() / scale_, pixelHeight() / scale_ };
    // For example, 200×100 pixels at scale 2 with Left orientation gives 100×50 points, reported
    // as 50×100.
    return isTransposed(orientation_) ? Size { pixels.height, pixels.width } : pixels;
}

Image Image::withOrientation(ImageOrientation orientation) const
{
    Image copy = *this;
    copy.orientation_ = orientation;
    return copy;
}

Image Image::withScale(double scale) const
{
    Image copy = *this;
    copy.scale_ = scale > 0.0 ? scale : 1.0;
    return copy;
}

std::optional<ImageRegion> Image::regionAtLeast(const Rect& rect, Size minimumPixels) const
{
    const Rect bounds { { 0, 0 }, size() };
    const Rect wanted = rect.intersection(bounds);
    if (wanted.isEmpty())
        return std::nullopt;
    // Pixels that are already in memory gain nothing from a partial decode, so the whole picture
    // is returned.
    if (!deferred_ || deferred_->isDecoded())
        return ImageRegion { *this, bounds };
    // From upright points to the stored picture's pixels, and on to the decode's reduced scale.
    const AffineTransform toUpright = orientationTransform();
    const Rect stored = toUpright.inverted()->apply(
        Rect { wanted.minX() * scale_, wanted.minY() * scale_, wanted.width() * scale_, wanted.height() * scale_ });
    // minimumPixels is upright, so for a transposed picture its sides are swapped to match the
    // stored bitmap.
    const Size needed = isTransposed(orientation_) ? Size { minimumPixels.height, minimumPixels.width } : minimumPixels;
    // Takes the smallest eighth that keeps the region large enough. For a stored region of 800×600
    // needing 100×100, 1/8 gives 100×75 and fails, so 2/8 is used and factor is 0.25.
    const int numerator = JpegCodec::scaleNumerator(stored.size, needed);
    const double factor = numerator / 8.0;
    // Edges that land on whole pixels up to rounding stay where they are.
    constexpr double slack = 1e-6;
    const int scaledWidth = JpegCodec::scaledLength(pixelWidth(), numerator);
    const int scaledHeight = JpegCodec::scaledLength(pixelHeight(), numerator);
    // Floor on the leading edges and ceil on the trailing ones widen the region to whole pixels.
    // With factor 0.25, stored x from 10 to 810 becomes columns 2 to 203. The clamps keep at least
    // one pixel inside the scaled picture.
    const int left = std::clamp(static_cast<int>(std::floor(stored.minX() * factor + slack)), 0, scaledWidth - 1);
    const int top = std::clamp(static_cast<int>(std::floor(stored.minY() * factor + slack)), 0, scaledHeight - 1);
    const int right = std::clamp(static_cast<int>(std::ceil(stored.maxX() * factor - slack)), left + 1, scaledWidth);
    const int bottom = std::clamp(static_cast<int>(std::ceil(stored.maxY() * factor - slack)), top + 1, scaledHeight);
    const JpegCodec::PixelRegion region { left, top, right - left, bottom - top };
    // Every pixel is wanted: decode them once, for every copy of this image.
    if (numerator == 8 && region.width == scaledWidth && region.height == scaledHeight)
        return ImageRegion { *this, bounds };
    auto decoded = deferred_->decodeRegion(region, numerator);
    if (!decoded)
        return std::nullopt;
    // The region goes back through the factor to full-size stored pixels, then through the
    // orientation to upright pixels, then through scale_ to points.
    const Rect placed = toUpright.apply(
        Rect { left / factor, top / factor, region.width / factor, region.height / factor });
    // With scale_ 2 and factor 0.25 the piece holds 0.5 pixels per point, so its own size()
    // matches the placed rectangle.
    return ImageRegion { Image(std::move(decoded->pixels), scale_ * factor, orientation_),
        Rect { placed.minX() / scale_, placed.minY() / scale_, placed.width() / scale_, placed.height() / scale_ } };
}

Image Image::reducedAtLeast(Size minimumPixels) const
{
    auto region = regionAtLeast(Rect { { 0, 0 }, size() }, minimumPixels);
    // When the decode fails, or the picture has no area, the full image is returned.
    return region ? region->image : *this;
}

AffineTransform Image::orientationTransform() const
{
    double w = pixelWidth();
    double h = pixelHeight();
    switch (orientation_) {
    case ImageOrientation::Up:
        return {};
    case ImageOrientation::Down:
        return { -1, 0, 0, -1, w, h };
    case ImageOrientation::Left:
        return { 0, -1, 1, 0, 0, w };
    case ImageOrientation::Right:
        return { 0, 1, -1, 0, h, 0 };
    case ImageOrientation::UpMirrored:
        return { -1, 0, 0, 1, w, 0 };
    case ImageOrientation::DownMirrored:
        return { 1, 0, 0, -1, 0, h };
    case ImageOrientation::LeftMirrored:
        return { 0, 1, 1, 0, 0, 0 };
    case ImageOrientation::RightMirrored:
        return { 0, -1, -1, 0, h, w };
    }
    // Reached only by a value outside the eight named orientations.
    return {};
}

std::optional<Image> Image::upright() const
{
    // Returns this same image, whose pixels stay shared and are not copied.
    if (orientation_ == ImageOrientation::Up)
        return *this;
    bool transposed = isTransposed(orientation_);
    int width = transposed ? pixelHeight() : pixelWidth();
    int height = transposed ? pixelWidth() : pixelHeight();
    const PixelBuffer& source = pixels();
    auto target = PixelBuffer::allocate(width, height, source.format());
    if (!target)
        return std::nullopt;
    // Walk the target and fetch each pixel from where the inverse orientation puts it, at
    // pixel centres so that the whole-number arithmetic is exact.
    AffineTransform toSource = *orientationTransform().inverted();
    for (int y = 0; y < height; ++y) {
        // Every pixel is moved as one 4-byte unit, and the source format is kept.
        auto* out = reinterpret_cast<std::uint32_t*>(target->row(y));
        Point start = toSource.apply(Point { 0.5, y + 0.5 });
        int sx = static_cast<int>(start.x);
        int sy = static_cast<int>(start.y);
        // Along a target row the source moves by the inverse transform's a and b. For these
        // orientations both are 0 or ±1, so integer steps replace a transform per pixel.
        int stepX = static_cast<int>(toSource.a);
        int stepY = static_cast<int>(toSource.b);
        for (int x = 0; x < width; ++x, sx += stepX, sy += stepY)
            std::memcpy(&out[x], source.row(sy) + static_cast<std::size_t>(sx) * 4, 4);
    }
    // The new image keeps the scale and takes the default Up orientation.
    return Image(std::move(target), scale_);
}

std::vector<std::uint8_t> Image::jpegData(double quality) const
{
    // Turned first because the encoder writes no orientation metadata. Running out of memory here
    // gives empty bytes.
    auto uprightImage = upright();
    if (!uprightImage)
        return {};
    return JpegCodec::encode(uprightImage->pixels(), quality);
}

std::vector<std::uint8_t> Image::pngData() const
{
    auto uprightImage = upright();
    if (!uprightImage)
        return {};
    return PngCodec::encode(uprightImage->pixels());
}

}
