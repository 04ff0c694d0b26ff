#pragma once

#include <cstdint>

// What a capture controller asks of its device, and the video capture controller's recording
// state.
enum VKCaptureState : std::int32_t {
    VKCaptureStatePhoto = 0,
    VKCaptureStateStartVideo = 1,
    VKCaptureStateStopVideo = 2,
    VKCaptureStatePauseVideo = 3,
    VKCaptureStateResumeVideo = 4,
};
