#pragma once

#include "Classes/CaptureController/Common/MediaCaptureInfo.h"
#include "Classes/CaptureController/Common/VKCaptureState.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Image.h"

#include <memory>
#include <optional>

class MediaCaptureCallBackDelegate;
class VKVideoRecorderController;

// The program's own recorder as both capture devices hold and drive it: made for a video capture
// controller without the system camera, dropped when that controller goes. For a video state the
// flag is set at once and the recorder's work runs on the next turn of the run loop; removing the
// recorder cancels what is still pending. Main thread only.
class OwnVideoRecorder {
public:
    const std::shared_ptr<VKVideoRecorderController>& recorder() const { return recorder_; }

    // Makes the recorder when there is none; in every case it reports to `delegate`.
    void create(std::weak_ptr<MediaCaptureCallBackDelegate> delegate);
    void remove();
    // Start (with the start-video dictionary), stop, pause and resume; other states, and any
    // state without a recorder, do nothing.
    void drive(VKCaptureState state, const MediaCaptureInfo* info);
    std::optional<platform::Image> firstFrameImage() const;
    void audioSessionInterruptionBegin();
    void audioSessionInterruptionEnd();

private:
    std::shared_ptr<VKVideoRecorderController> recorder_;
    platform::DelayedCalls calls_;
};
