#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <optional>

// Resizing, cropping and the packed-RGB raw thumbnail, as an extension of the image type. Every
// result is drawn with the source's orientation applied and comes back upright at scale 1.
// Safe from any thread.

// The raw thumbnail ("thumbnail.raw"): 128 x 128 pixels of red, green, blue bytes, top row
// first, no header: 49152 bytes.
inline constexpr int VKRawThumbnailSide = 128;
inline constexpr std::size_t VKRawThumbnailLength = VKRawThumbnailSide * VKRawThumbnailSide * 3;

// A raw thumbnail file read back as an opaque 128 x 128 picture; nothing when the file is missing
// or shorter than a whole thumbnail.
std::optional<platform::Image> rawThumbnailImage(const std::filesystem::path& path);

// The part of the stored bitmap inside the rectangle (pixels, made integral); nothing when
// they do not overlap.
std::optional<platform::Image> croppedImage(const platform::Image& image, const platform::Rect& bounds);
std::optional<platform::Image> resizedImageInterpolationQuality(
    const platform::Image& image, platform::Size newSize, platform::InterpolationQuality quality);
// Content mode 1 fits the bounds, 2 fills them; any other mode is a programming error that is
// told on the standard error stream ("Unsupported content mode: %d") and answers nothing.
std::optional<platform::Image> resizedImageWithContentModeBoundsInterpolationQuality(
    const platform::Image& image, int contentMode, platform::Size bounds, platform::InterpolationQuality quality);
// Reduced (never enlarged) to fit the bounds, rounded up to whole pixels.
std::optional<platform::Image> resizedImageWithAspectRatioBoundsInterpolationQuality(
    const platform::Image& image, platform::Size bounds, platform::InterpolationQuality quality);
// Packed RGB bytes of the image stretched to the size over white; at 128 x 128 the raw thumbnail.
platform::Data resizedImageDataInterpolationQuality(
    const platform::Image& image, platform::Size newSize, platform::InterpolationQuality quality);

// The transform (in the bottom-left convention) that puts the stored bitmap upright in a target
// of the given size.
platform::AffineTransform transformForOrientation(const platform::Image& image, platform::Size newSize);

std::optional<platform::Image> resizedImageTransformDrawTransposedInterpolationQuality(const platform::Image& image,
    platform::Size newSize, const platform::AffineTransform& transform, bool transpose,
    platform::InterpolationQuality quality);
platform::Data resizedImageDataTransformDrawTransposedInterpolationQuality(const platform::Image& image,
    platform::Size newSize, const platform::AffineTransform& transform, bool transpose,
    platform::InterpolationQuality quality);
