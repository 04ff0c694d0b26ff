/*
 * Drives video mode. It picks the capture device by system version, gives it this controller as a
 * weak media delegate, builds the video overlay, and passes camera, zoom, focus and flash requests
 * on to the device and the overlay. In the system camera mode the picker records and hands back a
 * movie file, which becomes a stored video. Otherwise the device's own recorder films into a video
 * record that is made before recording starts, and the shared photo operation queue stays paused
 * until saving ends, an error arrives or tear-down runs. Results appear as the video edit screen
 * presented over the camera screen, or as an alert.
 */
#include "Classes/CaptureController/VKVideoCaptureController.h"

#include "Classes/CaptureController/Common/CaptureDeviceErrorAlerts.h"
#include "Classes/CaptureController/Common/MediaCaptureDeviceProtocol.h"
#include "Classes/CaptureController/Common/PointOfInterest.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/CaptureController/Common/VKImagePickerController.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/CaptureController/VKVideoUIController.h"
#include "Classes/CaptureController/VideoOverlayLayout.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

#include <filesystem>

namespace {

constexpr std::string_view VideoSavingCompleted = "VideoSavingCompleted";
constexpr std::string_view AudioSessionInterruptionBegin = "AudioSessionInterruptionBegin";
constexpr std::string_view AudioSessionInterruptionEnd = "AudioSessionInterruptionEnd";
// Seconds between showing the start message and passing the start to the device; the call goes
// through delayedCalls_, so tear-down can cancel it.
constexpr double startDelay = 0.01;

// Holds for the system camera mode on the same system versions for which takeDevice picks the
// shared AV controller.
bool sessionSystemCamera()
{
    return isDefaultCameraMode() && isSystemVersion4OrLater();
}

// Returns the texts of the saved selected tags in stored order; entries that are not strings are
// skipped, and a missing key gives an empty list.
std::vector<std::string> selectedTags()
{
    std::vector<std::string> texts;
    if (auto tags = platform::UserDefaults::standard().arrayForKey(VKSettingsKeys::SelectedTags)) {
        for (const auto& tag : *tags) {
            if (const auto* text = tag.string())
                texts.push_back(*text);
        }
    }
    return texts;
}

}

VKVideoCaptureController::VKVideoCaptureController() = default;

VKVideoCaptureController::~VKVideoCaptureController() = default;

// Shared by both entry points. The device is a shared instance, so its delegate is set to this
// controller each time. In the own-recorder mode the recorder controller is added on top of the
// picker, which is created for stills unless photo mode already did so. The overlay and the
// observers come last, once the device exists.
void VKVideoCaptureController::takeDevice(const std::shared_ptr<platform::View>& view, bool afterPhotoMode)
{
    mContainerView_ = view;
    if (isSystemVersion4OrLater())
        mMediaCaptureDevice_ = VKAVFoundationController::sharedAVController();
    else
        mMediaCaptureDevice_ = VKImagePickerController::sharedPickerController();
    mMediaCaptureDevice_->setMMediaDelegate(weak_from_this());
    if (isDefaultCameraMode()) {
        mMediaCaptureDevice_->createImagePickerWithViewType(view, kUTTypeMovie);
    } else {
        // Photo mode left the camera prepared for stills, which is what the own recorder films.
        if (!afterPhotoMode)
            mMediaCaptureDevice_->createImagePickerWithViewType(view, kUTTypeImage);
        mMediaCaptureDevice_->createVideoRecorderController();
    }
    setupUI();
    observeNotifications();
}

void VKVideoCaptureController::initDefaultWithContainerView(const std::shared_ptr<platform::View>& view)
{
    takeDevice(view, false);
}

void VKVideoCaptureController::initWithContainerView(const std::shared_ptr<platform::View>& view)
{
    takeDevice(view, true);
}

void VKVideoCaptureController::setupUI()
{
    // The overlay holds this controller weakly; the zoom slider is set up only for the own
    // recorder.
    mVideoUIController_ = VKVideoUIController::initWithViewDelegate(mContainerView_.lock(), weak_from_this());
    if (!isDefaultCameraMode())
        mVideoUIController_->setupZoomSlider();
}

void VKVideoCaptureController::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<VKVideoCaptureController> weak = weak_from_this();
    // Clearing first keeps a single set of observers if this runs again; each block holds the
    // controller weakly, so a notification that arrives after it is gone does nothing.
    observers_.clear();
    observers_.push_back(center.addObserver(VideoSavingCompleted, nullptr, [weak](const platform::Notification& note) {
        if (auto self = weak.lock())
            self->videoSavingCompleted(note);
    }));
    observers_.push_back(
        center.addObserver(AudioSessionInterruptionBegin, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->didReceiveAudioSessionInterruptionBegin();
        }));
    observers_.push_back(
        center.addObserver(AudioSessionInterruptionEnd, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->didReceiveAudioSessionInterruptionEnd();
        }));
}

std::shared_ptr<RootViewController> VKVideoCaptureController::cameraScreen() const
{
    return RootViewController::cameraScreenOfView(mContainerView_.lock());
}

void VKVideoCaptureController::endObserving()
{
    // Cancelling the pending delayed calls keeps a queued start or stop from running after
    // tear-down.
    delayedCalls_.cancelAll();
    observers_.clear();
    // A recording cut off here never reports its end to this controller; the photo saves go on.
    if (recordingVideo_) {
        recordingVideo_.reset();
        VKBGOperations::sharedPhotoOperations()->resumeOperationQ();
    }
}

// In the own-recorder mode this removes only the recorder and keeps the device, whereas
// destroyCapture below also tears the device down in that mode.
void VKVideoCaptureController::tearDown()
{
    endObserving();
    if (isDefaultCameraMode())
        mMediaCaptureDevice_->tearDown();
    else
        mMediaCaptureDevice_->removeVideoRecorderController();
    if (mVideoUIController_)
        mVideoUIController_->tearDown();
}

void VKVideoCaptureController::destroyCapture()
{
    endObserving();
    if (!isDefaultCameraMode())
        mMediaCaptureDevice_->removeVideoRecorderController();
    mMediaCaptureDevice_->tearDown();
    if (mVideoUIController_)
        mVideoUIController_->tearDown();
}

// Passed to the overlay and the device

void VKVideoCaptureController::showFeatures(bool show)
{
    mVideoUIController_->showFeatures(show);
}

bool VKVideoCaptureController::isAnyTopBarViewPresent()
{
    return mVideoUIController_ && mVideoUIController_->isAnyTopBarViewPresent();
}

void VKVideoCaptureController::updateUICaptureState(std::int32_t state)
{
    mVideoUIController_->updateUICaptureState(state);
}

void VKVideoCaptureController::updateZoomSliderFrameForCaptureState(std::int32_t state)
{
    mVideoUIController_->updateZoomSliderFrameForCaptureState(state);
}

void VKVideoCaptureController::zoomMedia(const platform::AffineTransform& transform)
{
    mMediaCaptureDevice_->zoomMedia(transform);
}

bool VKVideoCaptureController::hasMultipleCameras()
{
    return mMediaCaptureDevice_->hasMultipleCameras();
}

bool VKVideoCaptureController::cameraToggle()
{
    return mMediaCaptureDevice_->cameraToggle();
}

bool VKVideoCaptureController::hasFlash()
{
    return mMediaCaptureDevice_->hasFlash();
}

void VKVideoCaptureController::setFlashMode(platform::CaptureFlashMode mode)
{
    mMediaCaptureDevice_->setFlashMode(mode);
}

void VKVideoCaptureController::setTorchMode(platform::CaptureTorchMode mode)
{
    mMediaCaptureDevice_->setTorchMode(mode);
}

platform::CaptureDevicePosition VKVideoCaptureController::cameraPosition()
{
    return mMediaCaptureDevice_->cameraPosition();
}

// The own recorder films the screen, so nothing is drawn over the preview unless the system
// camera records.
void VKVideoCaptureController::tapToFocus(platform::Point viewPoint)
{
    // Nothing happens without a video input or when its device cannot focus at a point; the view
    // point is converted to the device's point of interest.
    auto input = mMediaCaptureDevice_->videoInput();
    if (!input || !input->device()->isFocusPointOfInterestSupported())
        return;
    mMediaCaptureDevice_->focusAtPoint(convertToPointOfInterestFromViewCoordinates(viewPoint, *mMediaCaptureDevice_));
    if (isDefaultCameraMode())
        mVideoUIController_->tapToFocusAnimation(viewPoint);
}

void VKVideoCaptureController::tapToExpose(platform::Point viewPoint)
{
    auto input = mMediaCaptureDevice_->videoInput();
    if (!input || !input->device()->isExposurePointOfInterestSupported())
        return;
    mMediaCaptureDevice_->exposureAtPoint(
        convertToPointOfInterestFromViewCoordinates(viewPoint, *mMediaCaptureDevice_));
    // The exposure box is drawn only for the system camera using the front camera.
    if (isDefaultCameraMode() && cameraPosition() == platform::CaptureDevicePosition::Front)
        mVideoUIController_->tapToExposeAnimation(viewPoint);
}

void VKVideoCaptureController::didReceiveAudioSessionInterruptionBegin()
{
    mMediaCaptureDevice_->didReceiveAudioSessionInterruptionBegin();
}

void VKVideoCaptureController::didReceiveAudioSessionInterruptionEnd()
{
    mMediaCaptureDevice_->didReceiveAudioSessionInterruptionEnd();
}

// Recording

void VKVideoCaptureController::captureMedia(VKCaptureState state)
{
    // The state is kept for showRecordingTime. Any state but start goes straight to the device
    // with no info. A start in the system camera mode reaches the device after startDelay, also
    // with no info, while the own recorder first needs a video record.
    mVideoCaptureState_ = state;
    if (state != VKCaptureStateStartVideo) {
        mVideoUIController_->displayPauseMessageForState(state);
        mMediaCaptureDevice_->captureMediaWithStateInfo(state, nullptr);
        return;
    }
    if (isDefaultCameraMode()) {
        mVideoUIController_->displayPauseMessageForState(state);
        delayedCalls_.after(startDelay, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->videoCaptureStarted(nullptr);
        });
        return;
    }
    startOwnRecording();
}

// The record is created and tagged before the start so the info can carry it. recordingVideo_ is
// set so that the save notification and errors can match it. The photo queue is paused until one
// of those, or tear-down, resumes it.
void VKVideoCaptureController::startOwnRecording()
{
    mVideoUIController_->setupUIForCapture();
    // With geotagging off the coordinate keeps its default value.
    VKCoordinate location;
    if (mVideoUIController_->mIsGeoTagOn())
        location = VKGeoTagDelegate::sharedGeoTagDelegate()->mCurrentLocation();
    auto video = VKDataSource::sharedDataSource()->createAndAddVideoWithDurationAndwithGeoTag(
        0.0, location.latitude, location.longitude);
    // A failed insert ends here with an alert, before anything is paused or recorded.
    if (!video) {
        didEncounterError({ platform::CaptureErrorDomain, 1,
            platform::localizedString("The video could not be added to the library.") });
        return;
    }
    if (mVideoUIController_->mIsTagOn())
        addTagsToCapturedImage(video->mPrimaryId());
    video->setOrientation(
        VideoOverlayLayout::recordingOrientation(static_cast<int>(platform::Device::current().orientation())));
    const std::int32_t filter = VideoOverlayLayout::recordingFilter(mVideoUIController_->mSelectedVideoFilter(),
        platform::Screen::mainScreen().scale(), cameraPosition() == platform::CaptureDevicePosition::Front);
    MediaCaptureInfo info;
    info[std::string(VideoModel)] = video;
    info[std::string(SelectedFilterIndex)] = static_cast<int>(filter);
    recordingVideo_ = video;
    VKBGOperations::sharedPhotoOperations()->pauseOperationQ();
    mVideoUIController_->displayPauseMessageForState(VKCaptureStateStartVideo);
    // The info map is copied into the call, so the pointer passed to videoCaptureStarted stays
    // valid while that call runs.
    delayedCalls_.after(startDelay, [weak = weak_from_this(), info] {
        if (auto self = weak.lock())
            self->videoCaptureStarted(&info);
    });
}

void VKVideoCaptureController::videoCaptureStarted(const MediaCaptureInfo* info)
{
    mMediaCaptureDevice_->captureMediaWithStateInfo(VKCaptureStateStartVideo, info);
}

void VKVideoCaptureController::addTagsToCapturedImage(std::int64_t mediaId)
{
    auto store = VKDataSource::sharedDataSource();
    for (const auto& tag : selectedTags())
        store->addTagToMedia(tag, mediaId);
}

void VKVideoCaptureController::updateVideoRecordTimerForDefaultCamera(std::uint32_t seconds)
{
    showRecordingTime(seconds, true);
}

// Negative elapsed times are ignored.
void VKVideoCaptureController::recordingTimeElapsed(std::int32_t seconds)
{
    if (seconds >= 0)
        showRecordingTime(static_cast<std::uint32_t>(seconds), false);
}

// From the first second on, the record controls are enabled unless a stop is under way; at 0
// seconds only the timer text changes. The flag picks the overlay's timer for the system camera or
// for the own camera.
void VKVideoCaptureController::showRecordingTime(std::uint32_t seconds, bool systemCamera)
{
    if (seconds > 0 && mVideoCaptureState_ != VKCaptureStateStopVideo) {
        if (auto screen = cameraScreen())
            screen->enableVideoRecordControls(true);
    }
    if (systemCamera)
        mVideoUIController_->updateVideoRecordTimerForDefaultCamera(seconds);
    else
        mVideoUIController_->updateVideoRecordTimerForCustomCamera(seconds);
}

void VKVideoCaptureController::didInvalidateRecordingTimerWithMemoryLimit(bool memoryLimit)
{
    mVideoUIController_->recordingLimitReachedFirstFrameImage(memoryLimit, mMediaCaptureDevice_->firstFrameImage());
}

void VKVideoCaptureController::stopRecordingDueToLowMemory()
{
    // Posted with zero delay, so the stop runs through the camera screen after the current call
    // returns; it is dropped if the controller is gone or tear-down cancelled it.
    delayedCalls_.after(0.0, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto screen = self->cameraScreen())
            screen->stopVideoCapture(nullptr);
    });
}

// The sound's end can follow the stop within the main loop's turn that showed the stop's
// picture; the merge's text waits for the next turn so that the screen shows the stop's first.
void VKVideoCaptureController::savingAudioCommenced()
{
    platform::RunLoop::main().postAfter(0.0, [weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->mVideoUIController_)
            self->mVideoUIController_->updateVideoSaveImageText("SavingAudio.png");
    });
}

void VKVideoCaptureController::updateBottombarUIForVideoCaptureState(std::int32_t state)
{
    if (auto screen = cameraScreen())
        screen->updateBottombarUIForVideoCaptureState(state);
}

void VKVideoCaptureController::didCancelImagePicker()
{
    if (auto screen = cameraScreen())
        screen->switchCameraMode(nullptr);
}

void VKVideoCaptureController::avFoundationErrorOccurred(const platform::CaptureError& error)
{
    showAVFoundationErrorAlert(error);
}

void VKVideoCaptureController::acquiringDeviceLockFailedWithError(const platform::CaptureError& error)
{
    showDeviceLockFailureAlert(error);
}

// The end of a recording

void VKVideoCaptureController::videoSavingCompleted(const platform::Notification& notification)
{
    // The notification must carry a shared VKVideo under VideoModel; any_cast on a pointer gives
    // null for any other type, and that case ends below.
    const auto found = notification.userInfo.find(std::string(VideoModel));
    const auto* video = found == notification.userInfo.end() ? nullptr
                                                             : std::any_cast<std::shared_ptr<VKVideo>>(&found->second);
    // Only this controller's recording: one that an earlier controller left running ends without
    // taking this camera screen away.
    if (!video || !*video || *video != recordingVideo_)
        return;
    // The photo queue resumes before the video's files are saved.
    recordingVideo_.reset();
    VKBGOperations::sharedPhotoOperations()->resumeOperationQ();
    (*video)->saveMedia();
    // The thumbnail is made from the medium image file on disk and is skipped if that file cannot
    // be read.
    if (auto medium = platform::Image::fromFile((*video)->getMediumImagePath()))
        (*video)->saveThumbImage(*medium);
    mVideoUIController_->UIUpdateAfterCapture();
    loadVideoControllerWithVideo(*video);
}

void VKVideoCaptureController::loadVideoControllerWithVideo(const std::shared_ptr<VKVideo>& video)
{
    presentVideoScreen(video->getPrimaryID(), false);
}

void VKVideoCaptureController::presentVideoScreen(std::int64_t mediaId, bool systemCamera)
{
    // Shows the edit screen for the media id inside a navigation controller with its bar hidden;
    // nothing happens without a camera screen. For the system camera both screens use a vertical
    // cover transition.
    auto screen = cameraScreen();
    if (!screen)
        return;
    auto videoScreen = VKVideoEditController::create();
    videoScreen->setMRootNavigator(0);
    videoScreen->preProcessPhoto(mediaId);
    auto navigation = platform::NavigationController::create(videoScreen);
    navigation->setNavigationBarHidden(true, false);
    if (systemCamera) {
        screen->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
        videoScreen->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
    }
    screen->presentModalViewController(navigation, true);
}

void VKVideoCaptureController::didCaptureMediaWithInfo(const MediaCaptureInfo& info)
{
    // An error during an own recording also deletes that recording's record, while any other error
    // only shows the alert. Info without an error is taken as a system camera movie.
    if (const auto* error = platform::mediaInfoValue<platform::CaptureError>(info, VideoRecordError)) {
        if (recordingVideo_)
            endOwnRecordingWithError(*error);
        else
            didEncounterError(*error);
        return;
    }
    auto video = storeSystemCameraMovie(info);
    if (!video) {
        didEncounterError(
            { platform::CaptureErrorDomain, 1, platform::localizedString("The recorded movie could not be read.") });
        return;
    }
    presentVideoScreen(video->mPrimaryId(), true);
}

std::shared_ptr<VKVideo> VKVideoCaptureController::storeSystemCameraMovie(const MediaCaptureInfo& info)
{
    // Returns null when there is no movie URL, no first frame or no known length.
    const auto* url = platform::mediaInfoValue<std::filesystem::path>(info, UIImagePickerControllerMediaURL);
    if (!url)
        return nullptr;
    std::optional<platform::Image> frame;
    // -1 marks an unknown length: value_or keeps it when the player gives none, and the check
    // below rejects it.
    double duration = -1.0;
    // Where the movie player cannot give the length, the own recorder's reader takes the frame and
    // the length from the file.
    if (platform::MoviePlayerController::offersDuration()) {
        const platform::MoviePlayerController player(*url);
        frame = player.thumbnailImageAtTime(0.0);
        duration = player.duration().value_or(-1.0);
    } else {
        const auto reader = std::make_shared<VKVideoRecorderController>();
        frame = reader->getFirstFrameOfVideoFileWithOrientation(*url, 1);
        duration = reader->durationOfMovieAtPath(*url);
    }
    // A movie without a picture or a length is no video a person can use.
    if (!frame || duration < 0.0)
        return nullptr;
    auto video = VKDataSource::sharedDataSource()->createVideoWithURLPath(*url);
    if (!video)
        return nullptr;
    video->setOrientation(1);
    video->saveMediumImage(*frame);
    if (auto medium = platform::Image::fromFile(video->getMediumImagePath()))
        video->saveThumbImage(*medium);
    video->setDuration(duration);
    return video;
}

// A failed own recording leaves no movie; its record goes too, and the photo saves go on.
void VKVideoCaptureController::endOwnRecordingWithError(const platform::CaptureError& error)
{
    // Runs only while recordingVideo_ is set, because didCaptureMediaWithInfo checks that before
    // calling it.
    VKDataSource::sharedDataSource()->deleteMediaWithID(recordingVideo_->mPrimaryId());
    recordingVideo_.reset();
    VKBGOperations::sharedPhotoOperations()->resumeOperationQ();
    didEncounterError(error);
}

void VKVideoCaptureController::didEncounterError(const platform::CaptureError& error)
{
    // Resets the overlay and the bottom bar first; in the system camera mode it also unfreezes the
    // bar and shows the flash and camera controls again, then shows the alert.
    mVideoUIController_->UIUpdateAfterCapture();
    if (auto screen = cameraScreen()) {
        screen->updateBottombarUIForVideoCaptureState(5);
        if (sessionSystemCamera()) {
            screen->freezeBottomBar(false);
            screen->hideFlashAndCameraControls(false);
        }
    }
    auto alert = platform::AlertView::create(platform::localizedString("Video Capture Failed"),
        error.localizedDescription, {}, platform::localizedString("OK"));
    alert->show();
}
