/*
 * Builds a new photo's medium image and thumbnail from one decode of the camera JPEG, and paints a
 * repeatable synthetic photo. Each failed step returns a default output.
 */
#include "Support/PhotoPipeline.h"

#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/JpegCodec.h"

#include <cmath>
#include <random>

using namespace platform;

namespace pelmo::bench {

PhotoPipelineOutput makeMediumAndThumbnail(std::span<const std::uint8_t> jpeg, double screenScale)
{
    auto upright = JpegCodec::uprightSize(jpeg);
    if (!upright)
        return {};
    // For example, a 4000 x 3000 photo at scale 2 is landscape, so its box becomes 854 x 640.
    Size box = upright->width > upright->height ? Size { 427, 320 } : Size { 320, 427 };
    box = { box.width * screenScale, box.height * screenScale };
    Size fitted = aspectFitSize(upright->width, upright->height, box.width, box.height);
    // The fitted size is rounded up so the decoded image is never smaller than the fit.
    auto image = Image::fromJPEG(jpeg, { std::ceil(fitted.width), std::ceil(fitted.height) });
    if (!image)
        return {};
    auto quality = screenScale > 1.0 ? InterpolationQuality::High : InterpolationQuality::Low;
    auto medium = resizedImageWithAspectRatioBoundsInterpolationQuality(*image, box, quality);
    if (!medium)
        return {};
    // The medium image is encoded at quality 1.0; the thumbnail is resized from the same decoded
    // image, not from the medium one.
    return { medium->jpegData(1.0),
        resizedImageDataInterpolationQuality(
            *image, { VKRawThumbnailSide, VKRawThumbnailSide }, InterpolationQuality::Default) };
}

Data syntheticPhoto(int width, int height)
{
    auto context = BitmapContext::create(width, height, BitmapLayout::RGBXSkipLast);
    // The fixed seed makes the same bytes for each size on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Across the 64 bands red rises from 0.3 and blue falls from 0.8; each band is one unit taller
    // so fractional edges leave no gaps.
    for (int band = 0; band < 64; ++band) {
        double y = height * band / 64.0;
        context->setFillColor({ 0.3 + 0.5 * band / 64.0, 0.5, 0.8 - 0.4 * band / 64.0, 1.0 });
        context->fillRect({ 0, y, double(width), height / 64.0 + 1 });
    }
    for (int shape = 0; shape < 400; ++shape) {
        context->setFillColor({ unit(random), unit(random), unit(random), 0.6 });
        double size = 20 + unit(random) * width / 6.0;
        context->fillEllipseInRect({ unit(random) * width, unit(random) * height, size, size * (0.5 + unit(random)) });
    }
    std::uniform_int_distribution<int> grain(-6, 6);
    std::uint8_t* pixels = context->data();
    // Grain from -6 to 6 touches every byte of each row, including the skipped channel and any
    // padding; clamping keeps each byte within 0 to 255.
    for (std::size_t i = 0; i < context->bytesPerRow() * static_cast<std::size_t>(height); ++i)
        pixels[i] = static_cast<std::uint8_t>(std::clamp(pixels[i] + grain(random), 0, 255));
    return context->makeImage()->jpegData(0.92);
}

}
