/*
 * Resizes, crops and reorients images by drawing them through a bitmap context, and reads back the
 * packed-RGB raw thumbnail. The public resize calls work out a size, ask transformForOrientation
 * for the transform that turns the stored bitmap upright and whether its axes swap, then pass all
 * three to a drawing routine. These routines build an integral target with drawTarget, decode the
 * source reduced towards that size, and draw it with drawTransformed into a new image or into a
 * white RGB buffer. Cropping copies pixel rows directly, without drawing.
 */
#include "Classes/Model/ImageResize.h"

#include "Classes/Model/VKBitmapHelpers.h"
#include "Classes/Model/VKDeviceHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>

using namespace platform;

namespace {

// The integral target and, for left and right orientations, its transposed twin that the
// stored bitmap is drawn into before the transform turns it.
struct DrawTarget {
    Rect rect;
    Rect drawRect;
};

DrawTarget drawTarget(Size newSize, bool transpose)
{
    Rect rect = Rect(0, 0, newSize.width, newSize.height).integral();
    // For sideways orientations the bitmap is drawn into the swapped size, e.g. a 100 x 50 target
    // draws into 50 x 100, and the rotation turns it back.
    Rect transposed(0, 0, rect.size.height, rect.size.width);
    return { rect, transpose ? transposed : rect };
}

void drawTransformed(BitmapContext& context, const Image& image, const Rect& drawRect, const AffineTransform& transform,
    InterpolationQuality quality)
{
    // The transform is concatenated before drawing, so it applies to the image drawn after it.
    context.concatCTM(transform);
    context.setInterpolationQuality(quality);
    context.drawImage(drawRect, image);
}

// A camera JPEG not decoded yet is decoded straight to about the target's size, far cheaper than
// decoding every pixel and shrinking them.
Image sourceFor(const Image& image, const Rect& target)
{
    return image.reducedAtLeast(target.size);
}

}

std::optional<Image> croppedImage(const Image& image, const Rect& bounds)
{
    // The bounds are clipped to the bitmap, so a rectangle partly outside it crops to the overlap.
    Rect area = bounds.integral().intersection(Rect(0, 0, image.pixelWidth(), image.pixelHeight()));
    if (area.isEmpty())
        return std::nullopt;
    const PixelBuffer& source = image.pixels();
    auto pixels = PixelBuffer::allocate(
        static_cast<int>(area.width()), static_cast<int>(area.height()), source.format());
    if (!pixels)
        return std::nullopt;
    // The byte offset of the crop's left edge counts four bytes per pixel.
    auto left = static_cast<std::size_t>(area.minX()) * 4;
    for (int y = 0; y < pixels->height(); ++y)
        std::memcpy(pixels->row(y), source.row(static_cast<int>(area.minY()) + y) + left, pixels->bytesPerRow());
    return Image(std::move(pixels));
}

std::optional<Image> resizedImageInterpolationQuality(const Image& image, Size newSize, InterpolationQuality quality)
{
    return resizedImageTransformDrawTransposedInterpolationQuality(
        image, newSize, transformForOrientation(image, newSize), isTransposed(image.orientation()), quality);
}

std::optional<Image> resizedImageWithContentModeBoundsInterpolationQuality(
    const Image& image, int contentMode, Size bounds, InterpolationQuality quality)
{
    Size size = image.size();
    // Example: a 200 x 100 image in 100 x 100 bounds gives ratios 0.5 and 1.0; mode 1 takes 0.5
    // for 100 x 50, and mode 2 takes 1.0 for 200 x 100.
    double horizontal = bounds.width / size.width;
    double vertical = bounds.height / size.height;
    double ratio = 0.0;
    if (contentMode == 1) {
        ratio = std::min(horizontal, vertical);
    } else if (contentMode == 2) {
        ratio = std::max(horizontal, vertical);
    } else {
        std::fprintf(stderr, "Unsupported content mode: %d\n", contentMode);
        return std::nullopt;
    }
    return resizedImageInterpolationQuality(image, { size.width * ratio, size.height * ratio }, quality);
}

std::optional<Image> resizedImageWithAspectRatioBoundsInterpolationQuality(
    const Image& image, Size bounds, InterpolationQuality quality)
{
    Size size = image.size();
    Rect fitted = aspectFitRect(size.width, size.height, Rect(0, 0, bounds.width, bounds.height));
    return resizedImageInterpolationQuality(image, fitted.size, quality);
}

Data resizedImageDataInterpolationQuality(const Image& image, Size newSize, InterpolationQuality quality)
{
    return resizedImageDataTransformDrawTransposedInterpolationQuality(
        image, newSize, transformForOrientation(image, newSize), isTransposed(image.orientation()), quality);
}

AffineTransform transformForOrientation(const Image& image, Size newSize)
{
    constexpr double pi = std::numbers::pi;
    double w = newSize.width;
    double h = newSize.height;
    AffineTransform transform;
    switch (image.orientation()) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
        // After moving the origin to (w, h), the half turn sends a point (x, y) to (w − x, h − y).
        transform = transform.translatedBy(w, h).rotatedBy(pi);
        break;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
        // Drawn into the h-wide, w-high transposed rectangle, a quarter turn plus a shift by w
        // maps (x, y) to (w − y, x), filling the w x h target.
        transform = transform.translatedBy(w, 0).rotatedBy(pi / 2);
        break;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
        // The opposite quarter turn plus a shift by h maps (x, y) to (y, h − x).
        transform = transform.translatedBy(0, h).rotatedBy(-pi / 2);
        break;
    case ImageOrientation::Up:
    case ImageOrientation::UpMirrored:
        break;
    }
    switch (image.orientation()) {
    case ImageOrientation::UpMirrored:
    case ImageOrientation::DownMirrored:
        // The mirroring is concatenated after the rotation, so it flips the source first: (x, y)
        // becomes (w − x, y).
        transform = transform.translatedBy(w, 0).scaledBy(-1, 1);
        break;
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        // Sideways mirrored images flip across h, the width of the transposed rectangle they are
        // drawn into.
        transform = transform.translatedBy(h, 0).scaledBy(-1, 1);
        break;
    default:
        break;
    }
    return transform;
}

std::optional<Image> resizedImageTransformDrawTransposedInterpolationQuality(
    const Image& image, Size newSize, const AffineTransform& transform, bool transpose, InterpolationQuality quality)
{
    DrawTarget target = drawTarget(newSize, transpose);
    const Image source = sourceFor(image, target.rect);
    const auto width = static_cast<int>(target.rect.width());
    const auto height = static_cast<int>(target.rect.height());
    // A reduced decode of exactly the target's size is the result already.
    if (!transpose && transform.isIdentity() && source.orientation() == ImageOrientation::Up
        && source.pixelWidth() == width && source.pixelHeight() == height)
        return source.withScale(1.0);
    // Without alpha the context skips the fourth byte, so the result is opaque.
    auto layout = source.hasAlpha() ? BitmapLayout::RGBAPremultipliedLast : BitmapLayout::RGBXSkipLast;
    auto context = BitmapContext::create(width, height, layout);
    if (!context)
        return std::nullopt;
    drawTransformed(*context, source, target.drawRect, transform, quality);
    return context->makeImage();
}

Data resizedImageDataTransformDrawTransposedInterpolationQuality(
    const Image& image, Size newSize, const AffineTransform& transform, bool transpose, InterpolationQuality quality)
{
    DrawTarget target = drawTarget(newSize, transpose);
    auto width = static_cast<int>(target.rect.width());
    auto height = static_cast<int>(target.rect.height());
    // A size that rounds to no pixels gives empty data.
    if (width <= 0 || height <= 0)
        return {};
    std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    // White underneath, so transparent parts of the picture come out white.
    Data buffer(pixelCount * 4, 0xFF);
    auto context = BitmapContext::wrap(
        buffer.data(), width, height, static_cast<std::size_t>(width) * 4, BitmapLayout::RGBXSkipLast);
    // When no context can be made, the buffer stays all white.
    if (context)
        drawTransformed(*context, sourceFor(image, target.rect), target.drawRect, transform, quality);
    // The context is released before the bytes are repacked, so it no longer refers to the buffer
    // being rewritten.
    context.reset();
    // Each pixel's three colour bytes move down from offset i*4 to i*3; since i*3 never exceeds
    // i*4, no move reads bytes that an earlier move overwrote. Example: pixel 2 moves from 8 to 6.
    for (std::size_t i = 0; i < pixelCount; ++i)
        std::memmove(&buffer[i * 3], &buffer[i * 4], 3);
    buffer.resize(pixelCount * 3);
    return buffer;
}

std::optional<platform::Image> rawThumbnailImage(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> rgb(VKRawThumbnailLength);
    // A file shorter than 49152 bytes fails the read and gives nothing; any bytes after them are
    // ignored.
    if (!file.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())))
        return std::nullopt;
    std::vector<std::uint8_t> rgba(VKRawThumbnailSide * VKRawThumbnailSide * 4);
    // Each of the 16384 pixels gets its three colour bytes and a fully opaque alpha.
    for (std::size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
        std::copy_n(rgb.begin() + pixel * 3, 3, rgba.begin() + pixel * 4);
        rgba[pixel * 4 + 3] = 255;
    }
    return imageFromRGBABuffer(rgba.data(), VKRawThumbnailSide, VKRawThumbnailSide);
}
