#pragma once

// A recording's frame clock: counts the frames the producer writes and gives each one its repeat
// count, the number of extra frame intervals that follow it in the stream. Frame time stamps come
// from these counts, not from the grab rate: every 0.1 s of recording time (a checkpoint) the count
// realigns the stream with the previous checkpoint, so the encoder's constant-rate rule duplicates
// or drops frames to keep real time.
class FrameTiming {
public:
    // Session start: no frames, checkpoint time -1.0, so the first frame is a checkpoint.
    void reset();

    // The producer waited in a pause since its previous frame: the next frame moves nothing.
    void markPause() { pausedSinceLastFrame_ = true; }

    // Counts one new frame written at `recordingTime` seconds (time since the start, pauses left
    // out) and returns its repeat count. Time lapse moves the checkpoint but never repeats.
    int countFrame(double recordingTime, int frameRate, bool timeLapse);

    int imageNumber() const { return imageNumber_; }
    int duplicateFrames() const { return duplicateFrames_; }
    double checkpointTime() const { return checkpointTime_; }

private:
    int imageNumber_ = 0;
    int duplicateFrames_ = 0;
    double checkpointTime_ = -1.0;
    bool pausedSinceLastFrame_ = false;
};
