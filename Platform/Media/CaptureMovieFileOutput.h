#pragma once

#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureOutput.h"
#include "Platform/Media/MovieWriter.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace platform {

class CaptureMovieFileOutput;
class Timer;

// What hears of a recording, on the main thread.
class CaptureFileOutputRecordingDelegate {
public:
    virtual ~CaptureFileOutputRecordingDelegate() = default;
    virtual void captureOutputDidStartRecordingToOutputFileAtURL(
        CaptureMovieFileOutput& /*output*/, const std::filesystem::path& /*url*/)
    {
    }
    // `error` is set when the movie could not be recorded in full.
    virtual void captureOutputDidFinishRecordingToOutputFileAtURL(
        CaptureMovieFileOutput& output, const std::filesystem::path& url, const std::optional<CaptureError>& error)
        = 0;
};

// Records the session's camera into a QuickTime movie through the installed MovieWriter, a frame
// each 1/15 s of the run loop's clock. Main thread only.
class CaptureMovieFileOutput : public CaptureOutput, public std::enable_shared_from_this<CaptureMovieFileOutput> {
public:
    static constexpr int FramesPerSecond = 15;

    static std::shared_ptr<CaptureMovieFileOutput> create();
    ~CaptureMovieFileOutput() override;

    static void setMovieWriterFactory(MovieWriterFactory factory);

    // The delegate hears didStart on the next turn of the run loop, or at once didFinish with
    // the error when the recording cannot start. The file must not exist yet.
    void startRecordingToOutputFileURL(
        const std::filesystem::path& url, std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate);
    // The delegate hears didFinish on the next turn of the run loop.
    void stopRecording();
    bool isRecording() const { return static_cast<bool>(writer_); }
    // Seconds of the recording under way, or of the last one.
    double recordedDuration() const;

    // For tests and the simulator: the next recordings finish with this error, until cleared.
    void setRecordingFailure(std::optional<CaptureError> error) { recordingFailure_ = std::move(error); }

private:
    void appendFrame();
    void finish(std::optional<CaptureError> error);

    std::unique_ptr<MovieWriter> writer_;
    std::unique_ptr<Timer> frameTimer_;
    std::filesystem::path url_;
    std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate_;
    double startTime_ = 0.0;
    double duration_ = 0.0;
    std::optional<CaptureError> writeError_;
    std::optional<CaptureError> recordingFailure_;
};

}
