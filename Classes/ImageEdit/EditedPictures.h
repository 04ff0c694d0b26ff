#pragma once

#include "Classes/Model/VKBitmapHelpers.h"
#include "Platform/Graphics/Image.h"

#include <optional>

class VKImageManager;
class VKPhoto;

// The pictures the fill-flash and rotate tools start from and hand back, with the photo's
// pending effects rendered into their pixels. Each answers nothing when a buffer, a bitmap or an
// off-screen target cannot be made, so that the caller can leave the photo as it is.

// The image's stored pixels drawn into a new RGBA bitmap of their size.
std::optional<ARGBBitmap> bitmapOfImage(const platform::Image& image);

// The editor's screen-sized picture as it shows it: the manager's picture when the photo has no
// effects, else the manager's buffer rendered with them (single pass) into its backup buffer.
std::optional<platform::Image> renderedScreenPicture(VKPhoto& photo, VKImageManager& manager);

// The full-size picture with the photo's effects rendered in tiles; the picture itself when the
// photo has none.
std::optional<platform::Image> fullPictureWithEffects(
    const platform::Image& image, VKPhoto& photo, VKImageManager& manager);
