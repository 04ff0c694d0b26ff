#pragma once

#include <cstdint>

namespace platform {

// The capture framework's values, as the handset numbers them.
enum class CaptureDevicePosition : std::int32_t { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureFlashMode : std::int32_t { Off = 0, On = 1, Auto = 2 };
enum class CaptureTorchMode : std::int32_t { Off = 0, On = 1, Auto = 2 };
enum class CaptureFocusMode : std::int32_t { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class CaptureExposureMode : std::int32_t { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };
enum class CaptureMediaType { Video, Audio };
// 1 to 4 match the device orientations of the same numbers.
enum class CaptureVideoOrientation : std::int32_t {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};
enum class CaptureSessionPreset { High, Medium, Low, Photo };

}
