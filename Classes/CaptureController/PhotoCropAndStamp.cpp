#include "Classes/CaptureController/PhotoCropAndStamp.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"

#include <array>

namespace {

// The stamp is 100 points high on a full 2592 x 1936 frame at zoom 1.0, and keeps that share
// of the frame's long or short side whatever the frame's size and the zoom.
constexpr double stampPointsOnReferenceFrame = 100.0;
constexpr double referenceLandscapeWidth = 2592.0;
constexpr double referencePortraitWidth = 1936.0;

struct CropGeometry {
    platform::Size crop;
    platform::Size output;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

CropGeometry cropGeometry(platform::Size frame, const PhotoCropOptions& options)
{
    CropGeometry geometry;
    geometry.crop = { frame.width / options.zoom, frame.height / options.zoom };
    geometry.output = geometry.crop;
    if (options.resolutionFactor) {
        const platform::Size reduced { frame.width * *options.resolutionFactor,
            frame.height * *options.resolutionFactor };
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
    const double pointSize = frame.width * stampPointsOnReferenceFrame / (reference * zoom);
    const auto font = platform::Font::named("DBLCDTempBlack", pointSize);
    const auto text = font.sizeOfText(stamp.text);
    context.setFillColor(stamp.color);
    context.drawTextInRect(stamp.text, platform::Rect { { crop.width - text.width - pointSize, text.height }, text },
        font, platform::TextAlignment::Left, platform::LineBreakMode::Clip);
}

}

std::string photoDateStampText(int dateFormatIndex, std::time_t when)
{
    std::tm parts {};
    localtime_r(&when, &parts);
    std::array<char, 32> buffer {};
    const char* format = dateFormatIndex == 1 ? "%d/%m/%y" : "%m/%d/%y";
    const auto length = std::strftime(buffer.data(), buffer.size(), format, &parts);
    return std::string(buffer.data(), length);
}

std::optional<double> photoResolutionFactor(int resolutionIndex, bool frontCamera)
{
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
    if (options.zoom == 1.0 && !options.stamp)
        return image;
    const auto frame = image.size();
    const auto geometry = cropGeometry(frame, options);
    auto context = platform::BitmapContext::createImageContext(geometry.output, false, 1.0);
    if (!context)
        return std::nullopt;
    context->scaleCTM(geometry.scaleX, geometry.scaleY);
    context->drawImageInRect(image,
        platform::Rect {
            { (geometry.crop.width - frame.width) / 2.0, (geometry.crop.height - frame.height) / 2.0 }, frame });
    if (options.stamp)
        drawStamp(*context, *options.stamp, frame, geometry.crop, options.zoom);
    return context->makeImage();
}
