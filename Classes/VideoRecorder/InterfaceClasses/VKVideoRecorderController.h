#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class MediaCaptureCallBackDelegate;
class VKVideo;

// A stand-in for the program's own screen-grab recorder until the recording issue builds it:
// it has the operations the capture devices call and records that they were called, and records
// nothing else.
class VKVideoRecorderController {
public:
    std::shared_ptr<MediaCaptureCallBackDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate) { delegate_ = std::move(delegate); }
    std::int32_t mVideoFilter() const { return mVideoFilter_; }
    void setMVideoFilter(std::int32_t filter) { mVideoFilter_ = filter; }
    void startRecordingWithVKVideo(std::shared_ptr<VKVideo> video);
    bool isVideoPausedNormally() const { return isVideoPausedNormally_; }
    void setIsVideoPausedNormally(bool paused) { isVideoPausedNormally_ = paused; }
    void pauseFrameExtraction() { extracting_ = false; }
    void resumeFrameExtraction() { extracting_ = true; }
    void stopRecording();
    std::optional<platform::Image> firstFrameImage() const { return std::nullopt; }
    // The stand-in reads no movies: no first frame, and the failure value for the duration.
    std::optional<platform::Image> getFirstFrameOfVideoFileWithOrientation(const std::filesystem::path&, int) const
    {
        return std::nullopt;
    }
    double durationOfMovieAtPath(const std::filesystem::path&) const { return -1.0; }
    // The real recorder passes these to its sound recorder when it has one; the stand-in records
    // no sound and only counts them.
    void audioSessionInterruptionBegin() { ++interruptions_; }
    void audioSessionInterruptionEnd() { --interruptions_; }

    // What the stand-in was asked to do, for the capture devices' tests.
    const std::shared_ptr<VKVideo>& recordingVideo() const { return video_; }
    bool isRecording() const { return recording_; }
    bool isExtractingFrames() const { return extracting_; }
    int openInterruptions() const { return interruptions_; }

private:
    std::weak_ptr<MediaCaptureCallBackDelegate> delegate_;
    std::int32_t mVideoFilter_ = 0;
    bool isVideoPausedNormally_ = false;
    std::shared_ptr<VKVideo> video_;
    bool recording_ = false;
    bool extracting_ = false;
    int interruptions_ = 0;
};
