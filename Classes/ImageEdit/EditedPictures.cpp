/*
 * Renders a photo's effect set into pixel buffers through the image manager and wraps the result
 * as an image. The screen picture renders in a single pass over the manager's backup buffer, and
 * the full picture renders in tiles over a fresh bitmap. Both return their input picture
 * unrendered when the photo has no effects.
 */
#include "Classes/ImageEdit/EditedPictures.h"

#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKBitmapHelpers.h"
#include "Classes/Model/VKPhoto.h"

namespace {

constexpr int ScreenRenderMode = 0;
constexpr int TiledRenderMode = 1;

}

std::optional<ARGBBitmap> bitmapOfImage(const platform::Image& image)
{
    auto bitmap = createARGBBitmapContext(image);
    if (bitmap)
        bitmap->context->drawImage(
            { 0, 0, static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight()) }, image);
    return bitmap;
}

std::optional<platform::Image> renderedScreenPicture(VKPhoto& photo, VKImageManager& manager)
{
    if (photo.effectCount() <= 0)
        return manager.getOriginalImage();
    // The render reads and writes the same buffer, the backup, which is loaded with the original
    // data first; the manager's effect set is replaced by the photo's before rendering.
    manager.setBackupData(manager.getOriginalImageData());
    manager.setEffectSet(photo.effectSet());
    const int width = static_cast<int>(manager.getImageWidth());
    const int height = static_cast<int>(manager.getImageHeight());
    std::uint8_t* backup = manager.getBackupData();
    if (!manager.renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            backup, width, height, backup, manager.effectSet(), ScreenRenderMode))
        return std::nullopt;
    return imageFromRGBABuffer(backup, width, height);
}

std::optional<platform::Image> fullPictureWithEffects(
    const platform::Image& image, VKPhoto& photo, VKImageManager& manager)
{
    if (photo.effectCount() <= 0)
        return image;
    auto bitmap = bitmapOfImage(image);
    if (!bitmap)
        return std::nullopt;
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    // The bitmap is this render's own copy of the picture: the effects go straight into it rather
    // than into a second picture-sized buffer.
    std::uint8_t* pixels = bitmap->data.get();
    if (!manager.renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            pixels, width, height, pixels, photo.effectSet(), TiledRenderMode))
        return std::nullopt;
    return imageFromRGBABuffer(pixels, width, height);
}
