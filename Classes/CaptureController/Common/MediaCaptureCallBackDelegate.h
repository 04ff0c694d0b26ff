#pragma once

#include "Classes/CaptureController/Common/MediaCaptureInfo.h"

#include <cstdint>

namespace platform {
struct CaptureError;
}

// What a capture device (or the own recorder) tells the capture controller that is its delegate.
// Every message but the first is optional: its default does nothing, which is what a delegate
// that does not answer it gets.
class MediaCaptureCallBackDelegate {
public:
    virtual ~MediaCaptureCallBackDelegate() = default;

    // Always on the main thread.
    virtual void didCaptureMediaWithInfo(const MediaCaptureInfo& info) = 0;

    virtual void didCancelImagePicker() { }
    virtual void recordingTimeElapsed(std::int32_t /*seconds*/) { }
    virtual void savingAudioCommenced() { }
    virtual void stopRecordingDueToLowMemory() { }
    virtual void didInvalidateRecordingTimerWithMemoryLimit(bool /*memoryLimit*/) { }
    virtual void updateVideoRecordTimerForDefaultCamera(std::uint32_t /*seconds*/) { }
    virtual void updateBottombarUIForVideoCaptureState(std::int32_t /*state*/) { }
    virtual void avFoundationErrorOccurred(const platform::CaptureError& /*error*/) { }
    virtual void acquiringDeviceLockFailedWithError(const platform::CaptureError& /*error*/) { }
};
