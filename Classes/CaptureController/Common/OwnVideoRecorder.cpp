/*
 * Owns the program's own recorder together with the queue of delayed calls made to it, and drives
 * it by the same steps as driveOwnRecorder. The recorder exists between create and remove. Without
 * one, drive, firstFrameImage and the two interruption calls do nothing.
 */
#include "Classes/CaptureController/Common/OwnVideoRecorder.h"

#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"

void OwnVideoRecorder::create(std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
{
    // A second create keeps the existing recorder and only points it at the new delegate.
    if (!recorder_)
        recorder_ = std::make_shared<VKVideoRecorderController>();
    recorder_->setDelegate(std::move(delegate));
}

void OwnVideoRecorder::remove()
{
    // Pending calls are cancelled first, even when there is no recorder, so none of them runs
    // after removal.
    calls_.cancelAll();
    if (!recorder_)
        return;
    // The delegate is cleared before the pointer is dropped, so a copy still held through
    // recorder() no longer reports to it.
    recorder_->setDelegate({});
    recorder_.reset();
}

void OwnVideoRecorder::drive(VKCaptureState state, const MediaCaptureInfo* info)
{
    if (!recorder_)
        return;
    // A local copy for the lambdas, which run after this call has returned.
    auto recorder = recorder_;
    switch (state) {
    case VKCaptureStateStartVideo: {
        if (!info)
            return;
        const int* filter = platform::mediaInfoValue<int>(*info, SelectedFilterIndex);
        recorder->setMVideoFilter(filter ? *filter : 0);
        const auto* video = platform::mediaInfoValue<std::shared_ptr<VKVideo>>(*info, VideoModel);
        calls_.after(0, [recorder, video = video ? *video : nullptr] { recorder->startRecordingWithVKVideo(video); });
        break;
    }
    case VKCaptureStateStopVideo:
        recorder->setIsVideoPausedNormally(false);
        calls_.after(0, [recorder] { recorder->stopRecording(); });
        break;
    case VKCaptureStatePauseVideo:
        recorder->setIsVideoPausedNormally(true);
        calls_.after(0, [recorder] { recorder->pauseFrameExtraction(); });
        break;
    case VKCaptureStateResumeVideo:
        recorder->setIsVideoPausedNormally(false);
        calls_.after(0, [recorder] { recorder->resumeFrameExtraction(); });
        break;
    case VKCaptureStatePhoto:
        break;
    }
}

std::optional<platform::Image> OwnVideoRecorder::firstFrameImage() const
{
    return recorder_ ? recorder_->firstFrameImage() : std::nullopt;
}

void OwnVideoRecorder::audioSessionInterruptionBegin()
{
    if (recorder_)
        recorder_->audioSessionInterruptionBegin();
}

void OwnVideoRecorder::audioSessionInterruptionEnd()
{
    if (recorder_)
        recorder_->audioSessionInterruptionEnd();
}
