#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Slider.h"

#include <cstdint>

namespace pelmo::test {

// Whether a slider shows the application's track lines: the blue line left of its thumb and the
// grey line right of it, on the middle row, halfway between each end and the thumb. The thumb must
// stand away from both ends.
inline bool showsLineTrack(platform::Slider& slider)
{
    const auto picture = platform::Compositor::renderView(slider, 1.0);
    if (!picture)
        return false;
    const auto thumb = slider.thumbRect();
    const auto bounds = slider.bounds();
    const int row = static_cast<int>(bounds.midY());
    const auto at = [&](double x) { return picture->pixels().row(row) + 4 * static_cast<int>(x); };
    const std::uint8_t* left = at((bounds.minX() + thumb.minX()) / 2);
    const std::uint8_t* right = at((thumb.maxX() + bounds.maxX()) / 2);
    const bool blue = left[3] > 200 && left[2] > 200 && left[0] < 160;
    const bool grey = right[3] > 200 && right[0] > 110 && right[0] < 190 && right[2] - right[0] < 20;
    return blue && grey;
}

}
