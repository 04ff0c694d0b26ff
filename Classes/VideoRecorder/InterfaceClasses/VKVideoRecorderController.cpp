#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"

void VKVideoRecorderController::startRecordingWithVKVideo(std::shared_ptr<VKVideo> video)
{
    video_ = std::move(video);
    recording_ = true;
    extracting_ = true;
}

void VKVideoRecorderController::stopRecording()
{
    recording_ = false;
    extracting_ = false;
}
