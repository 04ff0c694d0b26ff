/*
 * Decides whether a chosen picture is stored as it came or redrawn, and does the redrawing.
 * preparedPicture keeps the picture untouched unless its content type is known and not JPEG, or
 * the device lacks video capture and a side exceeds 1600; redrawn then draws it into a bitmap of
 * the target size with high-quality interpolation.
 */
#include "Classes/WebSearch/WebPictureImport.h"

#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Graphics/BitmapContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Case-insensitive substring match, so "image/JPEG" and "image/pjpeg" both count as JPEG.
bool isJPEGType(std::string type)
{
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type.find("jpeg") != std::string::npos || type.find("jpg") != std::string::npos;
}

std::optional<platform::Image> redrawn(const platform::Image& picture, platform::Size size)
{
    // Sizes are truncated to whole pixels; a context that cannot be made gives nothing.
    auto context = platform::BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!context)
        return std::nullopt;
    context->setInterpolationQuality(platform::InterpolationQuality::High);
    context->drawImageInRect(picture, { 0, 0, std::floor(size.width), std::floor(size.height) });
    return context->makeImage();
}

}

std::optional<platform::Image> WebPictureImport::preparedPicture(
    const platform::Image& picture, const std::optional<std::string>& contentType, bool videoCaptureAvailable)
{
    const platform::Size size = picture.size();
    platform::Size target = size;
    // No content type means no redraw on type grounds; "image/png" forces a redraw at the original
    // size.
    bool redraw = contentType && !isJPEGType(*contentType);
    if (!videoCaptureAvailable && (size.width > maximumSideWithoutVideo || size.height > maximumSideWithoutVideo)) {
        // Reduction forces a redraw even for a JPEG.
        target = aspectFitSize(size.width, size.height, maximumSideWithoutVideo, maximumSideWithoutVideo);
        redraw = true;
    }
    if (!redraw)
        return picture;
    return redrawn(picture, target);
}
