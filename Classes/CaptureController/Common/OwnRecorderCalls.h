#pragma once

#include "Classes/CaptureController/Common/MediaCaptureInfo.h"
#include "Classes/CaptureController/Common/VKCaptureState.h"

#include <memory>

class VKVideoRecorderController;

namespace platform {
class DelayedCalls;
}

// How both capture devices drive the program's own recorder for a video state (start, stop,
// pause, resume): the flag at once, the recorder's work on the next turn of the run loop, through
// the device's `calls` so that removing the recorder cancels what is pending. Other states and a
// missing recorder do nothing.
void driveOwnRecorder(const std::shared_ptr<VKVideoRecorderController>& recorder, platform::DelayedCalls& calls,
    VKCaptureState state, const MediaCaptureInfo* info);
