#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>

// A picture chosen from the web search, on its way into the library.
class WebPictureImport {
public:
    // Handsets without video capture keep pictures to this many pixels a side.
    static constexpr double maximumSideWithoutVideo = 1600.0;

    // The picture as it is stored: redrawn as an opaque-last RGB bitmap when its type is known
    // and no JPEG, or when it must be reduced; nothing only when memory runs out.
    static std::optional<platform::Image> preparedPicture(
        const platform::Image& picture, const std::optional<std::string>& contentType, bool videoCaptureAvailable);
    // A new photo with its three files; nothing is left in the library when a file could not be written.
    static std::optional<std::int64_t> addToLibrary(const platform::Image& picture);
};
