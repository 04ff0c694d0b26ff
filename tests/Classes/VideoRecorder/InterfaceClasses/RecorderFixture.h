#pragma once

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/Window.h"

#include "Support/TestHome.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VKVideo;

// What the recorder told its delegate, and on which thread.
struct RecordingDelegate : MediaCaptureCallBackDelegate {
    void didCaptureMediaWithInfo(const MediaCaptureInfo& info) override;
    void recordingTimeElapsed(std::int32_t seconds) override;
    void savingAudioCommenced() override { ++savingAudio; }
    void stopRecordingDueToLowMemory() override { ++lowMemoryStops; }
    void didInvalidateRecordingTimerWithMemoryLimit(bool memoryLimit) override;
    void updateBottombarUIForVideoCaptureState(std::int32_t state) override { bottomBarStates.push_back(state); }

    std::vector<std::int32_t> elapsed;
    std::vector<std::int32_t> bottomBarStates;
    std::vector<bool> invalidations;
    // When the last stop took effect.
    platform::Clock::TimePoint stoppedAt;
    int failures = 0;
    // What each failure told the person.
    std::vector<std::string> failureReasons;
    int savingAudio = 0;
    int lowMemoryStops = 0;
    bool offMainThread = false;
};

// One ffprobe reading of a movie.
struct MovieFacts {
    std::string codec;
    int width = 0;
    int height = 0;
    std::string frameRate;
    int frames = 0;
    int keyFrames = 0;
    double videoDuration = 0;
    bool hasAudio = false;
    double audioDuration = 0;
};

// An application whose key window shows the time it was composed as a time code, with a recorder
// reporting to a recording delegate; every test records into a fresh home. Time is virtual: the
// main loop moves it in the steps the recorder's producer sleeps for, so every grab, frame time and
// pause falls where the recording asked for it, however busy the machine.
class RecorderFixture : public testing::Test {
protected:
    RecorderFixture();
    ~RecorderFixture() override;

    struct Options {
        int quality = 0;
        int orientation = 1;
        double scale = 1.0;
        bool videoCapable = true;
        bool audio = false;
        bool timeLapse = false;
        double timeLapseInterval = 1.0;
        int filter = 0;
        bool waitForFirstFrame = true;
    };

    // A stored video record and a recording started into it.
    std::shared_ptr<VKVideo> startRecording(const Options& options);
    // Moves the time `seconds` on, the recording's producer sleeping at each step.
    static void runFor(double seconds);
    // Moves the time on in the same steps until `until` holds, for `seconds` at most. Answers
    // whether it came to hold.
    static bool runUntil(double seconds, const std::function<bool()>& until);
    // Seconds from the last start (its first frame) to its stop.
    double recordedSeconds() const;
    // Stops and waits for the end: "VideoSavingCompleted" or a failure; answers whether it came.
    bool stopAndWait();

    static std::optional<MovieFacts> probe(const std::filesystem::path& movie);
    // The time code of every decoded frame of the movie's video, in milliseconds; -1 where unreadable.
    static std::vector<long> timeCodes(const std::filesystem::path& movie);
    static std::optional<double> storedDuration(const VKVideo& video);

    TestHome home;
    platform::VirtualClock clock;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<VKVideoRecorderController> recorder;
    std::shared_ptr<RecordingDelegate> delegate;
    std::atomic<int> savingCompleted = 0;
    std::atomic<bool> savingCompletedOffMain = false;
    std::shared_ptr<VKVideo> savedVideo;
    platform::Clock::TimePoint startedAt;

private:
    std::vector<std::shared_ptr<void>> keep_;
};
