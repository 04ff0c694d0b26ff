#pragma once

#include <cstdint>

// Which camera the camera screen runs.
enum VKCameraMode : std::int32_t {
    VKCameraModePhoto = 0,
    VKCameraModeVideo = 1,
};
