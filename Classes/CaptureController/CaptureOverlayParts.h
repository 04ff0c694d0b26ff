#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>

namespace platform {
class ImageView;
class Slider;
class View;
class ViewController;
}

// What the photo and video overlays build and do alike: the zoom slider, the focus box and its
// tap animation, starting the geotag refresh, and opening the settings and information screens.
namespace CaptureOverlayParts {

// The zoom slider at its resting place: 1.0 to 4.0, or 5.0 on a retina screen, continuous.
std::shared_ptr<platform::Slider> makeZoomSlider();
// The focus box, hidden, with its two animation images.
std::shared_ptr<platform::ImageView> makeTapToFocusBox();
// Shows the box centred on the point, in front, blinking for `duration` seconds `repeats` times.
void animateTapToFocusBox(
    platform::ImageView& box, platform::View& container, platform::Point point, double duration, int repeats);
// Starts the application's geotag refresh when the network can be reached; false when it cannot.
bool startGeoTaggingIfReachable();
// Presents the settings stack (black bar) over the camera screen, animated.
void presentSettings(platform::ViewController& cameraScreen);
// Presents the information screen over the camera screen, animated.
void presentInfo(platform::ViewController& cameraScreen);

}
