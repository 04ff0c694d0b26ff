#pragma once

#include "Platform/Graphics/Image.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AudioRecorder;
class MediaCaptureCallBackDelegate;
class VideoRecordingSession;
class VKVideo;

namespace platform {
class NotificationToken;
}

// The program's own video camera: records the top of the screen into a video's "original.mov"
// while the capture preview shows, with the microphone's sound merged in, writes the video's
// medium image from the first grab and its duration, then posts "VideoSavingCompleted" with the
// video under "VideoModel". It also gives the first frame and the duration of any movie file.
//
// Main thread only. One recording at a time runs in a session (VideoRecordingSession) whose
// threads share its ownership; dropping the recorder stops a running recording, and the session's
// threads then wind it down without touching the recorder. A recording that fails to encode, or
// ends before its first frame, leaves no movie and tells the delegate through
// `didCaptureMediaWithInfo` with "VideoRecordError".
class VKVideoRecorderController : public std::enable_shared_from_this<VKVideoRecorderController> {
public:
    VKVideoRecorderController();
    ~VKVideoRecorderController();
    VKVideoRecorderController(const VKVideoRecorderController&) = delete;
    VKVideoRecorderController& operator=(const VKVideoRecorderController&) = delete;

    std::shared_ptr<MediaCaptureCallBackDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate);
    std::int32_t mVideoFilter() const { return mVideoFilter_; }
    void setMVideoFilter(std::int32_t filter) { mVideoFilter_ = filter; }
    bool isVideoPausedNormally() const { return mIsVideoPausedNormally_; }
    void setIsVideoPausedNormally(bool paused) { mIsVideoPausedNormally_ = paused; }

    // Reads the recording settings and starts grabbing; refused without a video, and while the
    // last recording is still under way or finishing (its threads use the frame queue).
    void startRecordingWithVKVideo(std::shared_ptr<VKVideo> video);
    // Stops on the next turn of the caller's run loop.
    void stopRecording();
    void pauseFrameExtraction();
    void resumeFrameExtraction();
    // A pause the audio session imposes; its end resumes unless the user had paused.
    void audioSessionInterruptionBegin();
    void audioSessionInterruptionEnd();

    // The first grab of the latest recording through its filter: 320 x 400 points.
    std::optional<platform::Image> firstFrameImage() const;
    // A movie's first frame (639 x 480), turned for the device orientation it was taken in.
    std::optional<platform::Image> getFirstFrameOfVideoFileWithOrientation(
        const std::filesystem::path& path, int orientation) const;
    // Seconds of the movie's first video stream; -1.0 when there is none or the file is unreadable.
    double durationOfMovieAtPath(const std::filesystem::path& path) const;

    bool recordingStarted() const;
    bool pauseRecording() const;
    const std::shared_ptr<VKVideo>& recordingVideo() const { return mVKVideo_; }
    // The running recording's sound recorder, null without sound or before the first frame.
    std::shared_ptr<AudioRecorder> audioRecorder() const;
    std::filesystem::path recordingDirectory() const { return mRecordingDirectory_; }
    static std::filesystem::path getRecordingDirectory();
    static std::filesystem::path rgbFilePath();

    // Spelled for the capture devices' tests.
    bool isRecording() const { return recordingStarted(); }
    // A stopped recording is still encoding or merging on its threads.
    bool isBusy() const;
    bool isExtractingFrames() const { return recordingStarted() && !pauseRecording(); }

private:
    void observeApplication();
    void stopRecordingSession();
    void didReceiveMemoryWarning();
    void appWillGoToSleep();
    void appDidWakeUpFromSleep();
    bool soundOutlivesSwitch() const;
    static bool createRecordDirectory();

    std::weak_ptr<MediaCaptureCallBackDelegate> delegate_;
    std::filesystem::path mRecordingDirectory_;
    std::shared_ptr<VKVideo> mVKVideo_;
    std::shared_ptr<VideoRecordingSession> session_;
    std::vector<platform::NotificationToken> observers_;
    std::int32_t mVideoFilter_ = 0;
    bool mIs3GS_ = false;
    bool mIsIphone4_ = false;
    bool mIsVideoPausedNormally_ = false;
};
