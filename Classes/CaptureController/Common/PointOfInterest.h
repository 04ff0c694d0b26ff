#pragma once

#include "Platform/Graphics/Geometry.h"

#include <optional>

class MediaCaptureDeviceProtocol;

// A touch on the aspect-filled preview turned into the camera's point of interest: the unit
// square of the sensor, which lies on its side. `cleanAperture` is the size of the camera
// format's clean aperture; without one the answer is the centre (0.5, 0.5).
platform::Point pointOfInterestForPreviewPoint(
    platform::Point viewPoint, platform::Size previewSize, bool mirrored, std::optional<platform::Size> cleanAperture);

// The same for the device's own preview layer and camera input (what both capture controllers'
// convertToPointOfInterestFromViewCoordinates do).
platform::Point convertToPointOfInterestFromViewCoordinates(
    platform::Point viewPoint, MediaCaptureDeviceProtocol& device);
