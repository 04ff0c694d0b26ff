#pragma once

#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

// A picture chosen from the web search, on its way into the library.
class WebPictureImport {
public:
    // Handsets without video capture keep pictures to this many pixels a side.
    static constexpr double maximumSideWithoutVideo = 1600.0;

    // The picture as it is stored: redrawn into an RGB bitmap (alpha premultiplied, last) when its type is known
    // and no JPEG, or when it must be reduced; nothing only when memory runs out.
    static std::optional<platform::Image> preparedPicture(
        const platform::Image& picture, const std::optional<std::string>& contentType, bool videoCaptureAvailable);
};
