#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <optional>
#include <vector>

// The still picture of a recording's first frame: the top 320 x 400 points of the first screen
// grab (640 x 800 pixels on a double-scale screen) through the recording's video filter, upright
// whatever the recording's orientation. The mirror filters (7 and 8) mirror left-right in a
// portrait recording and top-bottom in a landscape one, as the encoded frames do.
class FirstFrameImage {
public:
    static constexpr int regionWidth = 320;
    static constexpr int regionHeight = 400;

    // `grab` holds rows of `grabWidth` pixels, B, G, R, A in memory; empty when it is too small.
    static std::optional<platform::Image> fromGrab(
        const std::vector<std::uint8_t>& grab, int grabWidth, int filterIndex, int orientation, bool doubleScaleScreen);
};
