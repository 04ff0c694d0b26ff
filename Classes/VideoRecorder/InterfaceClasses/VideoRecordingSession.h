#pragma once

#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"
#include "Classes/VideoRecorder/FFmpeg/FrameTiming.h"
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorderDelegate.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingFormat.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/Image.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class AudioRecorder;
class FrameQueue;
class MediaCaptureCallBackDelegate;
class VKVideo;

// What one recording is made of, fixed at its start.
struct RecordingSettings {
    bool audioEnabled = false;
    int orientation = 1;
    int resolution = 0;
    std::filesystem::path savePath;
    std::filesystem::path recordingDirectory;
    bool timeLapse = false;
    double timeLapseInterval = 1.0;
    int filterIndex = 0;
    // The device records video itself.
    bool is3GS = false;
    bool doubleScaleScreen = false;
    bool keepsLag = false;
};

// One recording of the own recorder: a producer thread grabs the screen into the frame queue, a
// consumer thread encodes the queue into the movie, the sound recorder writes the microphone,
// and whichever thread ends the work merges the sound, writes the medium image and the duration
// and posts "VideoSavingCompleted" on the main thread.
//
// The threads and the recorder that started it share its ownership. start, stop, pause and resume
// come from the main thread; the flags the threads poll are atomics and the times and the first
// grab sit behind a lock. Delegate calls go to the main thread, where a delegate that has gone is
// not called.
class VideoRecordingSession : public AudioRecorderDelegate, public std::enable_shared_from_this<VideoRecordingSession> {
public:
    // The recording's times and sleeps are the platform's, so that a test moves them with the run loops'.
    using Clock = platform::Clock;

    static std::shared_ptr<VideoRecordingSession> start(const RecordingSettings& settings,
        std::shared_ptr<VKVideo> video, std::weak_ptr<MediaCaptureCallBackDelegate> delegate);
    ~VideoRecordingSession() override;

    // Main thread. The queue ends, the sound stops, and the delegate hears of the memory limit.
    void stop();
    // `fromResignActive` withdraws the frames grabbed while the system was switching away.
    void pause(bool fromResignActive);
    void resume();
    void setMemoryLimitReached() { memoryLimitReached_ = true; }
    void setDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate);

    bool isRecording() const { return recording_.load(std::memory_order_acquire); }
    bool isPaused() const { return paused_.load(std::memory_order_acquire); }
    // Still recording, encoding or merging: the frame queue and the transcoder are in use.
    bool isBusy() const { return isRecording() || videoCreationInProgress_ || !finished_; }
    const RecordingSettings& settings() const { return settings_; }
    const RecordingFormat& format() const { return format_; }
    std::shared_ptr<AudioRecorder> audioRecorder() const;
    std::optional<platform::Image> firstFrameImage() const;
    // Seconds recorded so far, pauses left out.
    double recordingTime() const;

    void audioRecorderDidFinishRecording(AudioRecorder& recorder) override;

    // For tests that compare the merged movie with the silent one: called on the finishing thread
    // with the silent movie's path just before the merge replaces it. An empty hook removes it.
    using BeforeMergeHook = std::function<void(const std::filesystem::path& silentMovie)>;
    static void setBeforeMergeHook(BeforeMergeHook hook);

private:
    VideoRecordingSession(const RecordingSettings& settings, std::shared_ptr<VKVideo> video,
        std::weak_ptr<MediaCaptureCallBackDelegate> delegate);
    // No thread could start for the producer, or for the consumer too: the recording ends as
    // one that failed before its first frame.
    void failToStart(bool consumerRuns);
    void produceBuffer();
    bool produceFrame(bool firstFrame);
    bool takeFirstFrame(const ScreenGrab& grab, int grabWidth);
    void waitForNextTimeLapseFrame(std::int64_t grabMicroseconds);
    void waitForNextFrameSlot(Clock::TimePoint& due);
    void sleepUntil(Clock::TimePoint wakeAt) const;
    void consumeBuffer();
    void startAudioRecording();
    void stopAudioRecording();
    bool synchVideoWithAudio();
    void finish();
    void videoEncodingProcessCompleted();
    void recordingFailed();
    // What the person is told about a failed recording.
    std::string failureReason() const;
    void updateTimer(int seconds);
    void postElapsedSecondsIfChanged(double recordingTime);
    template <typename Call> void toDelegate(Call call);

    const RecordingSettings settings_;
    const RecordingFormat format_;
    const std::shared_ptr<VKVideo> video_;
    const std::shared_ptr<FrameQueue> queue_;
    std::weak_ptr<MediaCaptureCallBackDelegate> delegate_;
    mutable std::mutex lock_;
    std::shared_ptr<AudioRecorder> audioRecorder_;
    ScreenGrab firstGrab_;
    int firstGrabWidth_ = 0;
    std::optional<Clock::TimePoint> recordStartTime_;
    std::optional<Clock::TimePoint> pauseStartTime_;
    double totalTimeInPauseMode_ = 0.0;
    // Producer thread only.
    FrameTiming timing_;
    int lastPostedSeconds_ = 0;

    std::atomic<bool> recording_ = true;
    std::atomic<bool> paused_ = false;
    std::atomic<bool> videoCreationInProgress_ = false;
    std::atomic<bool> encodeSucceeded_ = false;
    std::atomic<bool> memoryLimitReached_ = false;
    std::atomic<bool> finished_ = false;
};
