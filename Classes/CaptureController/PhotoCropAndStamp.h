#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <ctime>
#include <optional>
#include <string>

// The zoomed photo's crop, reduction and date stamp: the camera's frame cut to the centre that
// the zoom slider showed, reduced to the chosen resolution, with the date in the top right.

// The date as the stamp shows it: "dd/MM/yy" for format index 1, "MM/dd/yy" for any other.
std::string photoDateStampText(int dateFormatIndex, std::time_t when);

// The factor that each side is reduced to for a resolution index, on the back camera: 0.25 for
// 0, 0.5 for 1; none for any other index or on the front camera, which keeps its own size.
std::optional<double> photoResolutionFactor(int resolutionIndex, bool frontCamera);

struct PhotoDateStamp {
    std::string text;
    platform::Color color;
};

struct PhotoCropOptions {
    // The slider's zoom, at least 1.0: the crop keeps 1/zoom of each side around the centre.
    double zoom = 1.0;
    std::optional<PhotoDateStamp> stamp;
    // From photoResolutionFactor: a crop larger than the factor's share of the frame is scaled
    // down to exactly that share; a smaller one keeps its size.
    std::optional<double> resolutionFactor;
};

// The photo at zoom 1.0 without a stamp comes back unchanged; empty only when memory runs out.
std::optional<platform::Image> cropAndStampPhoto(const platform::Image& image, const PhotoCropOptions& options);
