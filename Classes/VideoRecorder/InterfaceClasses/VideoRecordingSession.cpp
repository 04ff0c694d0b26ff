#include "Classes/VideoRecorder/InterfaceClasses/VideoRecordingSession.h"

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorder.h"
#include "Classes/VideoRecorder/InterfaceClasses/FirstFrameImage.h"
#include "Classes/VideoRecorder/InterfaceClasses/MovieFileProbe.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingSaveHold.h"
#include "Classes/VideoRecorder/InterfaceClasses/TimeLapseSchedule.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/Microphone.h"
#include "Platform/UI/ScreenGrab.h"

#include <cmath>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::string_view VideoSavingCompleted = "VideoSavingCompleted";
constexpr int lagThreshold = 2;
// How often the threads look again while they wait for a pause, a stop or the encode to end.
constexpr auto pollInterval = 2ms;
// The longest piece of a sleep for the next frame, so that a stop is seen soon.
constexpr auto longestNap = 50ms;
// Below this a failed encode is put down to a full disk.
constexpr std::uintmax_t lowestFreeSpace = 8 * 1024 * 1024;

// The producer sleeps on the platform's clock, so that its frame times move with the run loops',
// until `wakeAt` or until `awake` holds, which it looks at after `look` of real time at the most.
// (On the real clock the look ends the sleep; on a virtual one, the test moves the time.)
void doze(VideoRecordingSession::Clock::TimePoint wakeAt, std::chrono::steady_clock::duration look,
    const std::function<bool()>& awake)
{
    VideoRecordingSession::Clock::waitUntil(wakeAt, std::chrono::steady_clock::now() + look, awake);
}

std::mutex beforeMergeLock;
VideoRecordingSession::BeforeMergeHook beforeMerge;

void yieldTimes(int count)
{
    for (int i = 0; i < count; ++i)
        std::this_thread::yield();
}

}

std::shared_ptr<VideoRecordingSession> VideoRecordingSession::start(const RecordingSettings& settings,
    std::shared_ptr<VKVideo> video, std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
{
    std::shared_ptr<VideoRecordingSession> session(
        new VideoRecordingSession(settings, std::move(video), std::move(delegate)));
    std::error_code error;
    std::filesystem::create_directories(settings.savePath.parent_path(), error);
    session->queue_->reset(
        FrameQueue::Settings { session->format_.geometry(settings.filterIndex, settings.doubleScaleScreen),
            session->format_.readerMayConvert, settings.keepsLag, lagThreshold });
    // Set before the consumer runs, so that a sound that ends early still waits for the encode.
    session->videoCreationInProgress_ = true;
    // The consumer first: frames with nobody to encode them would be recorded for nothing.
    const bool consumerRuns = platform::Thread::detach([session] { session->consumeBuffer(); });
    if (!consumerRuns || !platform::Thread::detach([session] { session->produceBuffer(); }))
        session->failToStart(consumerRuns);
    return session;
}

void VideoRecordingSession::failToStart(bool consumerRuns)
{
    platform::log("The recorder has no thread to run on");
    {
        std::lock_guard guard(lock_);
        recording_ = false;
    }
    queue_->finish();
    // A consumer that runs finds the queue ended without a frame, and tells the failure itself.
    if (consumerRuns)
        return;
    videoCreationInProgress_ = false;
    finish();
}

VideoRecordingSession::VideoRecordingSession(const RecordingSettings& settings, std::shared_ptr<VKVideo> video,
    std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
    : settings_(settings)
    , format_(
          RecordingFormat::forSettings(settings.resolution, settings.orientation, settings.is3GS, settings.timeLapse))
    , video_(std::move(video))
    , queue_(FrameQueue::sharedQueue())
    , delegate_(std::move(delegate))
{
}

VideoRecordingSession::~VideoRecordingSession() = default;

void VideoRecordingSession::setDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
{
    std::lock_guard guard(lock_);
    delegate_ = std::move(delegate);
}

template <typename Call> void VideoRecordingSession::toDelegate(Call call)
{
    platform::performOnMainThread([self = shared_from_this(), call = std::move(call)] {
        std::shared_ptr<MediaCaptureCallBackDelegate> delegate;
        {
            std::lock_guard guard(self->lock_);
            delegate = self->delegate_.lock();
        }
        if (delegate)
            call(*delegate);
    });
}

// Main thread ---------------------------------------------------------------------------------

void VideoRecordingSession::stop()
{
    std::shared_ptr<AudioRecorder> sound;
    {
        std::lock_guard guard(lock_);
        if (!recording_)
            return;
        // Under the lock, so that the producer either made the sound recorder before (and it is
        // stopped here) or sees the stop and makes none.
        recording_ = false;
        sound = audioRecorder_;
    }
    queue_->finish();
    if (sound)
        stopAudioRecording();
    std::shared_ptr<MediaCaptureCallBackDelegate> delegate;
    {
        std::lock_guard guard(lock_);
        delegate = delegate_.lock();
    }
    if (delegate)
        delegate->didInvalidateRecordingTimerWithMemoryLimit(memoryLimitReached_);
}

void VideoRecordingSession::stopAudioRecording()
{
    const auto sound = audioRecorder();
    sound->setStopping(true);
    sound->stop();
    platform::AudioSession::shared().setCategory(platform::AudioSessionCategory::AmbientSound);
}

void VideoRecordingSession::pause(bool fromResignActive)
{
    if (paused_.exchange(true))
        return;
    if (const auto sound = audioRecorder())
        sound->pause();
    {
        std::lock_guard guard(lock_);
        pauseStartTime_ = Clock::now();
    }
    if (fromResignActive && settings_.keepsLag)
        queue_->withdraw();
}

void VideoRecordingSession::resume()
{
    {
        std::lock_guard guard(lock_);
        if (!paused_ || !pauseStartTime_ || !recording_)
            return;
        // A pause before the first frame is not recording time to leave out.
        if (recordStartTime_) {
            const auto pausedFrom = std::max(*pauseStartTime_, *recordStartTime_);
            totalTimeInPauseMode_ += std::chrono::duration<double>(Clock::now() - pausedFrom).count();
        }
        pauseStartTime_.reset();
    }
    if (const auto sound = audioRecorder())
        sound->resume();
    paused_ = false;
}

std::shared_ptr<AudioRecorder> VideoRecordingSession::audioRecorder() const
{
    std::lock_guard guard(lock_);
    return audioRecorder_;
}

std::optional<platform::Image> VideoRecordingSession::firstFrameImage() const
{
    ScreenGrab grab;
    int width = 0;
    {
        std::lock_guard guard(lock_);
        grab = firstGrab_;
        width = firstGrabWidth_;
    }
    if (!grab)
        return std::nullopt;
    return FirstFrameImage::fromGrab(
        *grab, width, settings_.filterIndex, settings_.orientation, settings_.doubleScaleScreen);
}

double VideoRecordingSession::recordingTime() const
{
    std::lock_guard guard(lock_);
    if (!recordStartTime_)
        return 0.0;
    return std::chrono::duration<double>(Clock::now() - *recordStartTime_).count() - totalTimeInPauseMode_;
}

// Producer thread -----------------------------------------------------------------------------

void VideoRecordingSession::produceBuffer()
{
    platform::Thread::setName("VideoProducer");
    updateTimer(0);
    queue_->setIsConvertedByProducer(
        FrameQueue::conversionByProducer(settings_.doubleScaleScreen, format_.readerMayConvert, settings_.is3GS));
    timing_.reset();
    bool firstFrame = true;
    auto nextFrameDue = Clock::now();
    // The queue is shared: a grab that outlasted this recording's stop must not go on into the
    // next recording's, which clears the queue's end.
    while (isRecording() && !queue_->isDone()) {
        if (paused_) {
            timing_.markPause();
            doze(Clock::TimePoint::max(), pollInterval, [this] { return !paused_ || queue_->isDone(); });
            continue;
        }
        const auto asked = Clock::now();
        if (!produceFrame(firstFrame))
            continue;
        firstFrame = false;
        // Each frame's own grab time comes off its interval: the first grab of a recording is
        // often the slowest, and taking it off every interval would shorten them all.
        if (settings_.timeLapse)
            waitForNextTimeLapseFrame(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count());
        else
            waitForNextFrameSlot(nextFrameDue);
    }
}

// Grabs come one frame interval apart: the screen is refreshed more often than the movie's frame
// rate, and grabs taken faster are dropped by the constant-rate encode, which keeps the first of
// each interval, so the kept ones were neighbouring refreshes that often show the same picture.
void VideoRecordingSession::waitForNextFrameSlot(Clock::TimePoint& due)
{
    if (settings_.is3GS)
        yieldTimes(format_.yieldRate);
    const auto now = Clock::now();
    due += Clock::duration(1.0 / format_.frameRate);
    // Behind (a pause, a slow grab): start again from now rather than grab in a burst to catch up.
    if (due < now)
        due = now;
    sleepUntil(due);
}

void VideoRecordingSession::sleepUntil(Clock::TimePoint wakeAt) const
{
    while (!queue_->isDone() && Clock::now() < wakeAt)
        doze(wakeAt, longestNap, [this] { return queue_->isDone(); });
}

// Grabs, converts and queues one frame; false when there was no screen to grab.
bool VideoRecordingSession::produceFrame(bool firstFrame)
{
    const auto pixels = platform::ScreenGrab::grabNext();
    if (!pixels) {
        doze(Clock::now() + pollInterval, pollInterval, [this] { return queue_->isDone(); });
        return false;
    }
    const ScreenGrab grab(pixels, &pixels->bgra);
    FrameBuffer frame;
    if (queue_->isConvertedByProducer()) {
        if (settings_.is3GS)
            yieldTimes(format_.yieldRate);
        frame = queue_->makeBuffer();
        convertQueuedFrame(queue_->geometry(), grab, frame.data());
    }
    if (firstFrame && !takeFirstFrame(grab, pixels->width))
        return false;
    const double checkpointBefore = timing_.checkpointTime();
    const int repeatCount = timing_.countFrame(recordingTime(), format_.frameRate, settings_.timeLapse);
    if (timing_.checkpointTime() != checkpointBefore)
        postElapsedSecondsIfChanged(timing_.checkpointTime());
    // A pause that began while this frame was made keeps it out of the movie.
    if (paused_)
        return true;
    if (frame)
        queue_->publish(std::move(frame), repeatCount);
    else
        queue_->publish(grab, repeatCount);
    return true;
}

// Keeps the recording's first grab and starts its sound; false when the recording stopped meanwhile.
bool VideoRecordingSession::takeFirstFrame(const ScreenGrab& grab, int grabWidth)
{
    std::lock_guard guard(lock_);
    if (!recording_)
        return false;
    firstGrab_ = grab;
    firstGrabWidth_ = grabWidth;
    if (settings_.audioEnabled)
        startAudioRecording();
    // A pause that came while this frame was grabbed found no sound recorder to pause.
    if (paused_ && audioRecorder_)
        audioRecorder_->pause();
    recordStartTime_ = Clock::now();
    return true;
}

// Called with the lock held.
void VideoRecordingSession::startAudioRecording()
{
    std::shared_ptr<AudioRecorder> sound = AudioRecorder::createWithURL(settings_.recordingDirectory / "sound.wav");
    if (!sound) {
        platform::log(platform::Microphone::shared().isAccessGranted()
                ? "The recorder found no microphone queue; the video has no sound"
                : "The microphone is not allowed; the video has no sound");
        return;
    }
    sound->setNotificationDelegate(weak_from_this());
    auto& session = platform::AudioSession::shared();
    session.setCategory(platform::AudioSessionCategory::RecordAudio);
    // Recording runs without an active session too; only the route would differ.
    (void)session.setActive(true);
    // A file that could not be made is answered later by hasRecordedFile, which the merge asks.
    (void)sound->record();
    audioRecorder_ = std::move(sound);
}

void VideoRecordingSession::waitForNextTimeLapseFrame(std::int64_t grabMicroseconds)
{
    const auto schedule = TimeLapseSchedule::forInterval(settings_.timeLapseInterval, grabMicroseconds);
    for (int i = 0; i < schedule.sleeps && !queue_->isDone(); ++i) {
        sleepUntil(Clock::now() + std::chrono::microseconds(schedule.perMicroseconds));
        if (i + 1 < schedule.sleeps)
            postElapsedSecondsIfChanged(recordingTime());
    }
}

void VideoRecordingSession::postElapsedSecondsIfChanged(double seconds)
{
    const int whole = static_cast<int>(std::floor(seconds));
    if (whole == lastPostedSeconds_)
        return;
    lastPostedSeconds_ = whole;
    updateTimer(whole);
}

void VideoRecordingSession::updateTimer(int seconds)
{
    toDelegate([seconds](MediaCaptureCallBackDelegate& delegate) { delegate.recordingTimeElapsed(seconds); });
}

// Consumer thread -----------------------------------------------------------------------------

void VideoRecordingSession::consumeBuffer()
{
    platform::Thread::setName("VideoConsumer");
    const auto& geometry = format_;
    const int status = runTranscoder(transcoderEncodeArguments(geometry.frameWidth, geometry.frameHeight,
        format_.frameRate, (settings_.recordingDirectory / "img.rgb").string(), settings_.savePath.string()));
    if (status != 0)
        platform::log("The recorder's encode failed: %s", transcoderLastError().c_str());
    // A failed encode can end before the recording does; its result is told at the stop.
    while (isRecording())
        std::this_thread::sleep_for(pollInterval);
    RecordingSaveHold::waitAtStageEnd();
    std::error_code error;
    bool hasFrames = false;
    {
        std::lock_guard guard(lock_);
        hasFrames = static_cast<bool>(firstGrab_);
    }
    encodeSucceeded_ = status == 0 && hasFrames && std::filesystem::file_size(settings_.savePath, error) > 0 && !error;
    // After the stop no sound recorder is made any more: when there is one, its end finishes.
    const bool soundFinishes = settings_.audioEnabled && audioRecorder() && encodeSucceeded_;
    videoCreationInProgress_ = false;
    if (!soundFinishes)
        finish();
}

// Thread that ends the work -------------------------------------------------------------------

void VideoRecordingSession::audioRecorderDidFinishRecording(AudioRecorder& recorder)
{
    while (videoCreationInProgress_)
        std::this_thread::sleep_for(pollInterval);
    if (encodeSucceeded_ && recorder.hasRecordedFile()) {
        toDelegate([](MediaCaptureCallBackDelegate& delegate) { delegate.savingAudioCommenced(); });
        synchVideoWithAudio();
        RecordingSaveHold::waitAtStageEnd();
    }
    finish();
    // The sound recorder is calling from its own thread: the session, and with it the sound
    // recorder, must not end here.
    platform::performOnMainThread([self = shared_from_this()] {});
}

void VideoRecordingSession::setBeforeMergeHook(BeforeMergeHook hook)
{
    std::lock_guard guard(beforeMergeLock);
    beforeMerge = std::move(hook);
}

bool VideoRecordingSession::synchVideoWithAudio()
{
    {
        std::lock_guard guard(beforeMergeLock);
        if (beforeMerge)
            beforeMerge(settings_.savePath);
    }
    const auto merged = settings_.savePath.parent_path() / "newVideoPath.mov";
    const int status = runTranscoder(transcoderMergeArguments(
        (settings_.recordingDirectory / "sound.wav").string(), settings_.savePath.string(), merged.string()));
    std::error_code error;
    if (status == 0 && std::filesystem::file_size(merged, error) > 0 && !error) {
        // A rename replaces the silent movie in one step: either movie is whole at any time.
        std::filesystem::rename(merged, settings_.savePath, error);
        if (!error)
            return true;
    }
    platform::log("The sound could not be merged; the video stays silent: %s",
        status != 0 ? transcoderLastError().c_str() : error.message().c_str());
    std::filesystem::remove(merged, error);
    return false;
}

void VideoRecordingSession::finish()
{
    if (finished_.exchange(true))
        return;
    if (!encodeSucceeded_) {
        recordingFailed();
        return;
    }
    videoEncodingProcessCompleted();
}

void VideoRecordingSession::videoEncodingProcessCompleted()
{
    if (const auto image = firstFrameImage()) {
        video_->createDirectoryForMedia();
        if (!video_->saveDataAtPath(image->jpegData(1.0), video_->getMediumImagePath()))
            platform::log("The recorder could not write the video's medium image");
    }
    const double duration = MovieFileProbe::duration(settings_.savePath);
    video_->setDuration(std::max(0.0, duration));
    platform::performOnMainThread([video = video_] {
        platform::NotificationCenter::defaultCenter().post(
            VideoSavingCompleted, nullptr, { { std::string(VideoModel), video } });
    });
}

std::string VideoRecordingSession::failureReason() const
{
    bool hasFrames = false;
    {
        std::lock_guard guard(lock_);
        hasFrames = static_cast<bool>(firstGrab_);
    }
    if (!hasFrames)
        return platform::localizedString("The recording stopped before its first frame.");
    std::error_code error;
    const auto space = std::filesystem::space(settings_.savePath.parent_path(), error);
    if (!error && space.available < lowestFreeSpace)
        return platform::localizedString("There is not enough free space to store the video.");
    return platform::localizedString("The video could not be written.");
}

void VideoRecordingSession::recordingFailed()
{
    std::error_code error;
    std::filesystem::remove(settings_.savePath, error);
    std::filesystem::remove(settings_.savePath.parent_path() / "newVideoPath.mov", error);
    platform::CaptureError failure { platform::CaptureErrorDomain, 1, failureReason() };
    toDelegate([failure](MediaCaptureCallBackDelegate& delegate) {
        delegate.didCaptureMediaWithInfo({ { std::string(VideoRecordError), failure } });
    });
}
