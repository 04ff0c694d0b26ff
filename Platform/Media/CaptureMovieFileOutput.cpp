/*
 * Records the session's camera into a movie through the installed writer factory. Start checks the
 * session, the path and the writer, appends a frame at once, then one per timer tick; stop ends
 * the timer, finishes the writer and reports on the next run-loop turn. isRecording tests writer_,
 * so writer_ is set only after every check passes and is reset before the stop's report is posted.
 */
#include "Platform/Media/CaptureMovieFileOutput.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

// Movies are recorded at the preview's size, the sensor's picture reduced to fit.
constexpr Size MovieFrameLimit { 480, 640 };

// Guards the factory between setMovieWriterFactory and the copy that start takes; the copy is then
// called without the lock held.
std::mutex factoryMutex;
MovieWriterFactory& factory()
{
    static MovieWriterFactory installed;
    return installed;
}

double clockSeconds()
{
    return Clock::seconds(Clock::now().time_since_epoch());
}

// Even sides, as the encoders ask.
Size movieSize(Size frame)
{
    // Scales down to fit MovieFrameLimit but never up: a 960 by 1280 frame gives factor 0.5 and so
    // 480 by 640. Each side is then floored to an even number of at least 2, so 481 becomes 480.
    const double factor = std::min({ 1.0, MovieFrameLimit.width / frame.width, MovieFrameLimit.height / frame.height });
    auto even = [](double side) { return std::max(2.0, std::floor(side / 2) * 2); };
    return { even(frame.width * factor), even(frame.height * factor) };
}

}

std::shared_ptr<CaptureMovieFileOutput> CaptureMovieFileOutput::create()
{
    return std::make_shared<CaptureMovieFileOutput>();
}

CaptureMovieFileOutput::~CaptureMovieFileOutput() = default;

void CaptureMovieFileOutput::setMovieWriterFactory(MovieWriterFactory installed)
{
    std::lock_guard lock(factoryMutex);
    factory() = std::move(installed);
}

void CaptureMovieFileOutput::startRecordingToOutputFileURL(
    const std::filesystem::path& url, std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate)
{
    if (isRecording())
        return;
    url_ = url;
    delegate_ = std::move(delegate);
    duration_ = 0.0;
    writeError_.reset();
    auto fail = [this](CaptureError error) {
        if (auto listener = delegate_.lock())
            listener->captureOutputDidFinishRecordingToOutputFileAtURL(*this, url_, error);
    };
    const auto session = this->session();
    const auto camera = session ? session->videoInput() : nullptr;
    if (!session || !session->isRunning() || !camera || !camera->device()->isConnected())
        return fail({ CaptureErrorDomain, -11803, "Cannot Record" });
    std::error_code ignored;
    // symlink_status looks at the path itself, so a dangling link counts as existing; a status
    // that cannot be read is not not_found either, and also refuses.
    if (std::filesystem::symlink_status(url, ignored).type() != std::filesystem::file_type::not_found)
        return fail({ CaptureErrorDomain, -11823, "Cannot Record: a file already exists at the movie's path" });
    MovieWriterFactory make;
    {
        std::lock_guard lock(factoryMutex);
        make = factory();
    }
    // This default is reported when no factory is installed, or when the factory returns none
    // without filling the error.
    CaptureError error { CaptureErrorDomain, -11800, "No movie writer" };
    if (make)
        writer_ = make(url, movieSize(CameraFeed::shared().frameSize()), FramesPerSecond, &error);
    if (!writer_)
        return fail(error);

    startTime_ = clockSeconds();
    appendFrame();
    frameTimer_ = Timer::schedule(1.0 / FramesPerSecond, Timer::Repeats::Yes, [this] { appendFrame(); });
    // didStart is posted rather than called, and is skipped if the output is gone or a stop has
    // cleared the writer by that turn.
    RunLoop::current().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->isRecording())
            return;
        if (auto listener = self->delegate_.lock())
            listener->captureOutputDidStartRecordingToOutputFileAtURL(*self, self->url_);
    });
}

void CaptureMovieFileOutput::stopRecording()
{
    if (!isRecording())
        return;
    frameTimer_.reset();
    duration_ = clockSeconds() - startTime_;
    std::optional<CaptureError> error = writeError_;
    CaptureError finishError;
    // finish runs even after a write error, so the file is closed, but its own error is reported
    // only when no write error came first; the injected failure comes last.
    if (!writer_->finish(&finishError) && !error)
        error = finishError;
    writer_.reset();
    if (!error)
        error = recordingFailure_;
    RunLoop::current().post([weak = weak_from_this(), error] {
        if (auto self = weak.lock())
            self->finish(error);
    });
}

double CaptureMovieFileOutput::recordedDuration() const
{
    return isRecording() ? clockSeconds() - startTime_ : duration_;
}

void CaptureMovieFileOutput::appendFrame()
{
    // After the first failed append, later ticks do nothing until the next start clears
    // writeError_.
    if (!writer_ || writeError_)
        return;
    const Size size = movieSize(CameraFeed::shared().frameSize());
    const CameraFrame frame = CameraFeed::shared().nextFrameFitting(size);
    if (!writer_->appendFrame(frame.image, clockSeconds() - startTime_))
        writeError_ = CaptureError { CaptureErrorDomain, -11807, "The movie could not be written" };
}

void CaptureMovieFileOutput::finish(std::optional<CaptureError> error)
{
    if (auto listener = delegate_.lock())
        listener->captureOutputDidFinishRecordingToOutputFileAtURL(*this, url_, error);
}

}
