/*
 * Counts written frames and, at checkpoints at least 0.1 s apart, returns the repeats that realign
 * them with recording time.
 */
#include "Classes/VideoRecorder/FFmpeg/FrameTiming.h"

#include <cmath>

void FrameTiming::reset()
{
    *this = FrameTiming();
}

int FrameTiming::countFrame(double recordingTime, int frameRate, bool timeLapse)
{
    ++imageNumber_;
    if (pausedSinceLastFrame_) {
        pausedSinceLastFrame_ = false;
        return 0;
    }
    if (recordingTime - checkpointTime_ < 0.1)
        return 0;
    int repeatCount = 0;
    if (!timeLapse) {
        // Realigns the stream to the previous checkpoint: a checkpoint of 2.0 s at 15 fps is frame
        // 30, so an image number of 27 gives 3 repeats and becomes 30.
        repeatCount = static_cast<int>(std::floor(checkpointTime_ * frameRate)) - imageNumber_;
        imageNumber_ += repeatCount;
        duplicateFrames_ += repeatCount;
    }
    checkpointTime_ = recordingTime;
    return repeatCount;
}
