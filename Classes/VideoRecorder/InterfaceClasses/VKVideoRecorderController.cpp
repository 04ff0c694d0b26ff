/*
 * Passes the main thread's recording requests to a VideoRecordingSession. A start reads user
 * defaults and device traits into RecordingSettings and replaces session_, while stop, pause and
 * resume reach the session only while it records. Application notifications, subscribed at the
 * first start, pause and resume the session around an app switch and flag the memory limit. The
 * delegate is held weakly and handed to each new session, and the posted calls and handlers
 * capture only a weak self. The constructor makes the recordings directory and puts img.rgb in it.
 */
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/VideoRecorder/InterfaceClasses/MovieFileProbe.h"
#include "Classes/VideoRecorder/InterfaceClasses/VideoRecordingSession.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"

#include <system_error>

namespace {

// The delegate's bottom bar states around an application switch.
constexpr std::int32_t pausedState = 3;
constexpr std::int32_t resumedState = 4;

}

VKVideoRecorderController::VKVideoRecorderController()
    : mRecordingDirectory_(getRecordingDirectory())
    , mIs3GS_(platform::Device::current().isVideoCaptureAvailable())
    , mIsIphone4_(platform::Device::current().screenScale() > 1.0)
{
    // Runs for every controller, but an existing img.rgb is left alone, so only the first run
    // copies it.
    createRecordDirectory();
}

VKVideoRecorderController::~VKVideoRecorderController()
{
    observers_.clear();
    // The session's threads may still hold it; ending it here is what dropping a recorder
    // mid-recording means.
    if (session_ && session_->isRecording()) {
        // Clearing the delegate first means the stop's timer callback and the session's later
        // main-thread calls find no delegate.
        session_->setDelegate({});
        session_->stop();
    }
}

void VKVideoRecorderController::setDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
{
    delegate_ = std::move(delegate);
    // A running session gets the new delegate too, so its later callbacks go there.
    if (session_)
        session_->setDelegate(delegate_);
}

void VKVideoRecorderController::startRecordingWithVKVideo(std::shared_ptr<VKVideo> video)
{
    // A refused start leaves the old session and its state untouched.
    if (session_ && session_->isBusy()) {
        platform::log("The recorder is still finishing its last video");
        return;
    }
    if (!video) {
        platform::log("The recorder has no video to record into");
        return;
    }
    observeApplication();
    const auto& defaults = platform::UserDefaults::standard();
    RecordingSettings settings;
    settings.timeLapse = defaults.boolForKey(VKSettingsKeys::TimeLapseVideoEnabledKey);
    // Bounded as the settings screen bounds it: an interval of 1e12 or "nan" from a settings file
    // would schedule a sleep without end.
    settings.timeLapseInterval = VKSettingValues::boundedDecimal(VKSettingsKeys::TimeLapseDurationKey);
    // Time lapse always records silently, whatever the audio toggle says.
    settings.audioEnabled = !settings.timeLapse && defaults.boolForKey(VKSettingsKeys::ToggleAudioCaptureKey);
    settings.orientation = video->mVideoOrientation();
    // A quality of 0 halves the encoded frame size (see RecordingFormat::forSettings).
    settings.resolution = static_cast<int>(VKSettingValues::boundedInteger(VKSettingsKeys::QualityKey));
    settings.savePath = video->getAbsouluteMediaPath();
    settings.recordingDirectory = mRecordingDirectory_;
    settings.filterIndex = mVideoFilter_;
    settings.is3GS = mIs3GS_;
    // Read again for each recording: the grabs come at the screen's scale of the moment, and a
    // region of another scale than theirs is read past their end.
    mIsIphone4_ = platform::Device::current().screenScale() > 1.0;
    settings.doubleScaleScreen = mIsIphone4_;
    settings.keepsLag = platform::Device::current().supportsMultitasking();
    // A new recording starts with no user pause, so the end of an audio interruption will resume
    // it.
    mIsVideoPausedNormally_ = false;
    mVKVideo_ = std::move(video);
    // The old session is dropped here, but its detached threads keep their own shares until they
    // wind down.
    session_ = VideoRecordingSession::start(settings, mVKVideo_, delegate_);
}

void VKVideoRecorderController::stopRecording()
{
    // If the controller is gone by the next turn, nothing is stopped here; its destructor already
    // stopped any running session.
    platform::RunLoop::current().postAfter(0.0, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->stopRecordingSession();
    });
}

void VKVideoRecorderController::stopRecordingSession()
{
    if (session_ && session_->isRecording())
        session_->stop();
}

void VKVideoRecorderController::pauseFrameExtraction()
{
    if (session_ && session_->isRecording())
        session_->pause(false);
}

void VKVideoRecorderController::resumeFrameExtraction()
{
    if (session_ && session_->isRecording())
        session_->resume();
}

void VKVideoRecorderController::audioSessionInterruptionBegin()
{
    pauseFrameExtraction();
}

void VKVideoRecorderController::audioSessionInterruptionEnd()
{
    // Only a pause the interruption made is undone; a pause the user made outlasts it.
    if (!mIsVideoPausedNormally_)
        resumeFrameExtraction();
}

std::optional<platform::Image> VKVideoRecorderController::firstFrameImage() const
{
    // Null before the first recording; afterwards it keeps returning that recording's first frame
    // until the next start.
    return session_ ? session_->firstFrameImage() : std::nullopt;
}

std::optional<platform::Image> VKVideoRecorderController::getFirstFrameOfVideoFileWithOrientation(
    const std::filesystem::path& path, int orientation) const
{
    return MovieFileProbe::firstFrame(path, orientation);
}

double VKVideoRecorderController::durationOfMovieAtPath(const std::filesystem::path& path) const
{
    return MovieFileProbe::duration(path);
}

bool VKVideoRecorderController::isBusy() const
{
    return session_ && session_->isBusy();
}

bool VKVideoRecorderController::recordingStarted() const
{
    return session_ && session_->isRecording();
}

bool VKVideoRecorderController::pauseRecording() const
{
    return session_ && session_->isPaused();
}

std::shared_ptr<AudioRecorder> VKVideoRecorderController::audioRecorder() const
{
    return session_ ? session_->audioRecorder() : nullptr;
}

std::filesystem::path VKVideoRecorderController::getRecordingDirectory()
{
    return platform::Paths::documentsDirectory() / "Recordings";
}

std::filesystem::path VKVideoRecorderController::rgbFilePath()
{
    return getRecordingDirectory() / "img.rgb";
}

bool VKVideoRecorderController::createRecordDirectory()
{
    // The error_code overloads make a filesystem failure return false instead of throwing out of
    // the constructor.
    std::error_code error;
    std::filesystem::create_directories(getRecordingDirectory(), error);
    if (error)
        return false;
    const auto target = rgbFilePath();
    if (std::filesystem::exists(target, error))
        return true;
    const auto source = platform::Bundle::main().pathForResource("img", "rgb");
    if (source.empty())
        return false;
    std::filesystem::copy_file(source, target, error);
    return !error;
}

void VKVideoRecorderController::observeApplication()
{
    if (!observers_.empty())
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto observe = [this, &center](std::string_view name, void (VKVideoRecorderController::*handler)()) {
        // Each handler holds only a weak self and the member to call, so a notification that
        // arrives after the controller is gone does nothing.
        observers_.push_back(center.addObserver(name, nullptr, [weakSelf = weak_from_this(), handler](const auto&) {
            if (auto self = weakSelf.lock())
                ((*self).*handler)();
        }));
    };
    observe(platform::Application::DidReceiveMemoryWarningNotification,
        &VKVideoRecorderController::didReceiveMemoryWarning);
    observe(platform::Application::WillResignActiveNotification, &VKVideoRecorderController::appWillGoToSleep);
    observe(platform::Application::DidBecomeActiveNotification, &VKVideoRecorderController::appDidWakeUpFromSleep);
}

void VKVideoRecorderController::didReceiveMemoryWarning()
{
    if (!recordingStarted())
        return;
    // The limit is set before the delegate is told, so any stop that follows reports it through
    // didInvalidateRecordingTimerWithMemoryLimit.
    session_->setMemoryLimitReached();
    if (auto delegate = delegate_.lock())
        delegate->stopRecordingDueToLowMemory();
}

// A recording with sound on a device that cannot multitask keeps running through the switch: its
// audio session decides.
bool VKVideoRecorderController::soundOutlivesSwitch() const
{
    // Both callers check recordingStarted first, so session_ is never null here.
    return session_->settings().audioEnabled && !session_->settings().keepsLag;
}

void VKVideoRecorderController::appWillGoToSleep()
{
    if (!recordingStarted() || soundOutlivesSwitch())
        return;
    if (auto delegate = delegate_.lock())
        delegate->updateBottombarUIForVideoCaptureState(pausedState);
    // true marks this pause as coming from the switch; on a device that multitasks (keepsLag), the
    // session also withdraws queued frames.
    session_->pause(true);
}

void VKVideoRecorderController::appDidWakeUpFromSleep()
{
    // A user pause survives the switch, so becoming active again does not resume it.
    if (!recordingStarted() || soundOutlivesSwitch() || mIsVideoPausedNormally_)
        return;
    if (auto delegate = delegate_.lock())
        delegate->updateBottombarUIForVideoCaptureState(resumedState);
    session_->resume();
}
