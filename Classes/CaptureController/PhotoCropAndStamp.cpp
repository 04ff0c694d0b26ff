/*
 * Cuts the centre of a camera picture by the zoom, reduces it to a share of the frame and draws a
 * date stamp near the crop's top right. cropGeometry works out the crop size, the output size and
 * the scale between them. cropAndStampPhoto asks the image for a decoded region covering the crop
 * at no less than the output size. When that region already matches the output, it is returned as
 * is or as a stamped copy; otherwise it is drawn into a new context at the output size with the
 * stamp on top. The stamp's font size follows the frame width and zoom, so it keeps the same share
 * of the picture.
 */
#include "Classes/CaptureController/PhotoCropAndStamp.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The stamp is 100 points high on a full 2592 x 1936 frame at zoom 1.0, and keeps that share
// of the frame's long or short side whatever the frame's size and the zoom.
constexpr double stampPointsOnReferenceFrame = 100.0;
// The reference frame's long side, used when the frame is landscape; the next is its short side,
// used for portrait.
constexpr double referenceLandscapeWidth = 2592.0;
constexpr double referencePortraitWidth = 1936.0;

struct CropGeometry {
    platform::Size crop;
    platform::Size output;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

// A 2592 x 1936 frame at zoom 2 crops to 1296 x 968; with factor 0.25 the reduced size is 648 x
// 484, smaller than the crop, so the output is 648 x 484 at scale 0.5, while factor 0.5 gives 1296
// x 968, no smaller, so the crop keeps its size at scale 1.
CropGeometry cropGeometry(platform::Size frame, const PhotoCropOptions& options)
{
    CropGeometry geometry;
    geometry.crop = { frame.width / options.zoom, frame.height / options.zoom };
    geometry.output = geometry.crop;
    if (options.resolutionFactor) {
        const platform::Size reduced { frame.width * *options.resolutionFactor,
            frame.height * *options.resolutionFactor };
        // Crop and reduced size share the frame's aspect, so scaleX and scaleY come out equal.
        if (geometry.crop.width > reduced.width || geometry.crop.height > reduced.height) {
            geometry.output = reduced;
            geometry.scaleX = reduced.width / geometry.crop.width;
            geometry.scaleY = reduced.height / geometry.crop.height;
        }
    }
    return geometry;
}

void drawStamp(platform::BitmapContext& context, const PhotoDateStamp& stamp, platform::Size frame, platform::Size crop,
    double zoom)
{
    const double reference = frame.width > frame.height ? referenceLandscapeWidth : referencePortraitWidth;
    // A 2592-wide landscape frame gives 100 points at zoom 1 and 50 at zoom 2, the same share of a
    // crop half as wide; a 1936-wide portrait frame also gives 100.
    const double pointSize = frame.width * stampPointsOnReferenceFrame / (reference * zoom);
    const auto font = platform::Font::named("DBLCDTempBlack", pointSize);
    const auto text = font.sizeOfText(stamp.text);
    context.setFillColor(stamp.color);
    // The text ends one point size in from the crop's right edge and starts one text height down,
    // in crop points that the context's scale maps to output pixels.
    context.drawTextInRect(stamp.text, platform::Rect { { crop.width - text.width - pointSize, text.height }, text },
        font, platform::TextAlignment::Left, platform::LineBreakMode::Clip);
}

bool isClose(double a, double b)
{
    // Crop rects come from divisions, so they are compared within a small tolerance rather than
    // exactly.
    return std::abs(a - b) < 1e-6;
}

// The decoded part is the crop itself, upright, with exactly the output's whole pixels: it needs
// no drawing.
bool isOutputAlready(const platform::ImageRegion& region, const platform::Rect& crop, platform::Size output)
{
    const auto& rect = region.rect;
    // Upright, opaque, exactly the output's pixels and covering exactly the crop: such a region
    // can be returned without drawing it again.
    return region.image.orientation() == platform::ImageOrientation::Up && !region.image.hasAlpha()
        && region.image.pixelWidth() == output.width && region.image.pixelHeight() == output.height
        && isClose(rect.minX(), crop.minX()) && isClose(rect.minY(), crop.minY()) && isClose(rect.width(), crop.width())
        && isClose(rect.height(), crop.height());
}

// The stamp goes on a copy: the decoded pixels may be shared with the camera's picture.
std::optional<platform::Image> stampedCopy(const platform::Image& picture, const PhotoDateStamp& stamp,
    const CropGeometry& geometry, platform::Size frame, double zoom)
{
    const auto& source = picture.pixels();
    // Rows are copied one at a time, width * 4 bytes each, so a difference in row padding between
    // the two buffers does not matter.
    auto pixels = platform::PixelBuffer::allocate(source.width(), source.height(), platform::PixelFormat::RGBX);
    // An allocation that fails gives no image, as when memory runs out.
    if (!pixels)
        return std::nullopt;
    const auto rowBytes = static_cast<std::size_t>(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(pixels->row(y), source.row(y), rowBytes);
    auto context = platform::BitmapContext::wrap(
        pixels->data(), pixels->width(), pixels->height(), pixels->bytesPerRow(), platform::BitmapLayout::RGBXSkipLast);
    if (!context)
        return std::nullopt;
    // A wrapped context counts y upward from the bottom; the stamp is placed from the top.
    context->translateCTM(0, pixels->height());
    // Moving the origin to the top and flipping y lets drawStamp place the text from the top;
    // scaling by the crop-to-output factor lets it work in crop points on pixels that are at
    // output size.
    context->scaleCTM(geometry.scaleX, -geometry.scaleY);
    drawStamp(*context, stamp, frame, geometry.crop, zoom);
    // The context is dropped before the buffer is moved into the image, so nothing draws into
    // those pixels afterwards.
    context.reset();
    return platform::Image(std::move(pixels));
}

}

std::string photoDateStampText(int dateFormatIndex, std::time_t when)
{
    std::tm parts {};
    // Uses the device's local time zone.
    localtime_r(&when, &parts);
    std::array<char, 32> buffer {};
    const char* format = dateFormatIndex == 1 ? "%d/%m/%y" : "%m/%d/%y";
    // strftime returns 0 when the text does not fit, which gives an empty string; an
    // eight-character date fits well within 32 bytes.
    const auto length = std::strftime(buffer.data(), buffer.size(), format, &parts);
    return std::string(buffer.data(), length);
}

std::optional<double> photoResolutionFactor(int resolutionIndex, bool frontCamera)
{
    // The front camera is never reduced, whatever the index.
    if (frontCamera)
        return std::nullopt;
    if (resolutionIndex == 0)
        return 0.25;
    if (resolutionIndex == 1)
        return 0.5;
    return std::nullopt;
}

std::optional<platform::Image> cropAndStampPhoto(const platform::Image& image, const PhotoCropOptions& options)
{
    // Only an exact zoom of 1.0 with no stamp skips the work and returns the same image.
    if (options.zoom == 1.0 && !options.stamp)
        return image;
    const auto frame = image.size();
    const auto geometry = cropGeometry(frame, options);
    const platform::Rect crop {
        { (frame.width - geometry.crop.width) / 2.0, (frame.height - geometry.crop.height) / 2.0 }, geometry.crop
    };
    // The output is rounded up to whole pixels, the least size the region may be decoded at.
    const platform::Size outputPixels { std::ceil(geometry.output.width), std::ceil(geometry.output.height) };
    // Only the crop is decoded from a camera JPEG, already near the size it is reduced to.
    const auto region = image.regionAtLeast(crop, outputPixels);
    if (!region)
        return std::nullopt;
    // The check uses the output size before rounding, so a fractional output always takes the
    // drawing path below.
    if (isOutputAlready(*region, crop, geometry.output))
        return options.stamp ? stampedCopy(region->image, *options.stamp, geometry, frame, options.zoom)
                             : region->image.withScale(1.0);
    auto context = platform::BitmapContext::createImageContext(geometry.output, false, 1.0);
    if (!context)
        return std::nullopt;
    context->scaleCTM(geometry.scaleX, geometry.scaleY);
    // The region may be larger than the crop; drawing it offset by its origin minus the crop's
    // origin puts the crop's corner at (0, 0), and the context clips the rest.
    context->drawImageInRect(region->image,
        platform::Rect { { region->rect.minX() - crop.minX(), region->rect.minY() - crop.minY() }, region->rect.size });
    if (options.stamp)
        drawStamp(*context, *options.stamp, frame, geometry.crop, options.zoom);
    return context->makeImage();
}
