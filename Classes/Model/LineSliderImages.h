#pragma once

namespace platform {
class Slider;
}

// The application's line slider: the two track lines, stretchable beyond their ten-point left cap,
// on either side of the round thumb. The zoom, rotation, adjustment and brush sliders share it.
void applyLineSliderImages(platform::Slider& slider);
