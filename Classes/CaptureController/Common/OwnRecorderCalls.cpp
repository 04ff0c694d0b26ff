/*
 * Maps a capture state onto calls of the program's own recorder. Start reads the filter index from
 * the start dictionary (0 when absent) and the video record, which is null when absent. Stop and
 * resume clear the normal-pause flag; pause sets it.
 */
#include "Classes/CaptureController/Common/OwnRecorderCalls.h"

#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/DelayedCalls.h"

void driveOwnRecorder(const std::shared_ptr<VKVideoRecorderController>& recorder, platform::DelayedCalls& calls,
    VKCaptureState state, const MediaCaptureInfo* info)
{
    if (!recorder)
        return;
    switch (state) {
    case VKCaptureStateStartVideo: {
        // Without a start dictionary no filter is set and recording does not start.
        if (!info)
            return;
        const int* filter = platform::mediaInfoValue<int>(*info, SelectedFilterIndex);
        recorder->setMVideoFilter(filter ? *filter : 0);
        const auto* video = platform::mediaInfoValue<std::shared_ptr<VKVideo>>(*info, VideoModel);
        // The lambda holds the recorder and the video, which keeps both alive until the delayed
        // call runs or is cancelled.
        calls.after(0, [recorder, video = video ? *video : nullptr] { recorder->startRecordingWithVKVideo(video); });
        break;
    }
    case VKCaptureStateStopVideo:
        recorder->setIsVideoPausedNormally(false);
        calls.after(0, [recorder] { recorder->stopRecording(); });
        break;
    case VKCaptureStatePauseVideo:
        recorder->setIsVideoPausedNormally(true);
        calls.after(0, [recorder] { recorder->pauseFrameExtraction(); });
        break;
    case VKCaptureStateResumeVideo:
        recorder->setIsVideoPausedNormally(false);
        calls.after(0, [recorder] { recorder->resumeFrameExtraction(); });
        break;
    case VKCaptureStatePhoto:
        break;
    }
}
