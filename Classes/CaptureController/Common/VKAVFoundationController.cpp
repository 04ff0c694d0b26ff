/*
 * Runs one shared capture session behind a process-wide controller. The session holds a camera
 * input (the back camera at first), a microphone input, a still-image output and a movie-file
 * output, and shows them through an aspect-filled preview layer inside the caller's container
 * view. Photos go through the still output. Start and stop in default camera mode go through the
 * movie output, counted by a one-second timer; every other state goes to the program's own
 * recorder. Results and errors go to a weakly held delegate. Observers registered with the shared
 * instance rebuild the session after a runtime error or swap its camera when cameras come and go.
 */
#include "Classes/CaptureController/Common/VKAVFoundationController.h"

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/CaptureStillImageOutput.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BackgroundTasks.h"
#include "Platform/UI/CaptureVideoPreviewLayer.h"
#include "Platform/UI/ViewController.h"

#include <mutex>
#include <system_error>

using namespace platform;

namespace {

// Guards the provider between setCameraScreenProvider and the copy that a rebuild takes of it.
std::mutex providerMutex;
VKAVFoundationController::CameraScreenProvider& cameraScreenProvider()
{
    static VKAVFoundationController::CameraScreenProvider provider;
    return provider;
}

// The still and movie connections take the device's orientation only while it is upright or on
// its side; face up, face down and unknown leave them as they were.
std::optional<CaptureVideoOrientation> connectionOrientation()
{
    // Only the values 1 to 4 are cast across, and the cast keeps the number as it is.
    const auto orientation = static_cast<int>(Device::current().orientation());
    if (orientation < 1 || orientation > 4)
        return std::nullopt;
    return static_cast<CaptureVideoOrientation>(orientation);
}

std::shared_ptr<CaptureDevice> backCamera()
{
    // The first back-facing video device in the list wins. The answer is null when there is none,
    // which both callers treat as no camera to attach.
    for (const auto& camera : CaptureDevice::devicesWithMediaType(CaptureMediaType::Video)) {
        if (camera->position() == CaptureDevicePosition::Back)
            return camera;
    }
    return nullptr;
}

}

std::shared_ptr<VKAVFoundationController> VKAVFoundationController::sharedAVController()
{
    static Singleton<VKAVFoundationController> instance;
    // The lambda builds the instance and registers its three observers on it.
    return instance.get([] {
        auto controller = std::make_shared<VKAVFoundationController>();
        auto& center = NotificationCenter::defaultCenter();
        // The observers hold only a weak reference, so they neither keep the controller alive nor
        // call into it once it is gone.
        const std::weak_ptr weak = controller;
        controller->runtimeErrorObserver_ = center.addObserver(
            CaptureSession::CaptureSessionRuntimeErrorNotification, nullptr, [weak](const Notification& notification) {
                if (auto self = weak.lock())
                    self->avFoundationAVCaptureSessionRuntimeErrorNotification(notification);
            });
        // Connection and disconnection share one handler, because either way the session's camera
        // has to be checked again.
        auto camerasChanged = [weak](const Notification&) {
            if (auto self = weak.lock())
                self->captureDeviceConnectionDidChange();
        };
        controller->cameraConnectedObserver_ = center.addObserver(
            CaptureDevice::CaptureDeviceWasConnectedNotification, nullptr, camerasChanged);
        controller->cameraDisconnectedObserver_ = center.addObserver(
            CaptureDevice::CaptureDeviceWasDisconnectedNotification, nullptr, camerasChanged);
        return controller;
    });
}

void VKAVFoundationController::setCameraScreenProvider(CameraScreenProvider provider)
{
    std::lock_guard lock(providerMutex);
    cameraScreenProvider() = std::move(provider);
}

VKAVFoundationController::VKAVFoundationController() = default;

VKAVFoundationController::~VKAVFoundationController()
{
    if (mCaptureVideoPreviewLayer_)
        mCaptureVideoPreviewLayer_->removeFromSuperview();
}

std::filesystem::path VKAVFoundationController::movieFilePath()
{
    // A fixed name in the temporary directory, so every default-camera recording goes to the same
    // place; startDefaultCameraRecording clears that place first.
    return Paths::temporaryDirectory() / MovieFileName;
}

void VKAVFoundationController::setupCaptureSession()
{
    // Replaces any earlier session. createImagePickerWithViewType calls this only when there is no
    // session, which is also the state rebuildAfterRuntimeError leaves behind.
    mCaptureSession_ = CaptureSession::create();

    // Without a camera (or when its input cannot be made) the session runs without one: the
    // preview stays dark and a still capture reports the error, which the user then sees, until a
    // camera comes (captureDeviceConnectionDidChange). Meanwhile the device answers for the
    // previous session's camera (its flash, its position), as for a session whose camera went away.
    if (const auto camera = backCamera())
        attachCamera(camera);
    // A missing microphone is only logged. The session still runs, without sound input.
    CaptureError audioError;
    mAudioCaptureDeviceInput_ = CaptureDeviceInput::deviceInputWithDevice(
        CaptureDevice::defaultDeviceWithMediaType(CaptureMediaType::Audio), &audioError);
    if (!mAudioCaptureDeviceInput_ || !mCaptureSession_->addInput(mAudioCaptureDeviceInput_))
        log("Microphone input unavailable: %s", audioError.localizedDescription.c_str());

    // Both outputs stay attached, so moving between photo and movie needs only a preset change.
    mCaptureStillImageOutput_ = CaptureStillImageOutput::create();
    mCaptureMovieFileOutput_ = CaptureMovieFileOutput::create();
    mCaptureSession_->addOutput(mCaptureStillImageOutput_);
    mCaptureSession_->addOutput(mCaptureMovieFileOutput_);

    // A preview layer left from an earlier session is taken off screen before its replacement
    // arrives, so the two never stack in the container.
    if (mCaptureVideoPreviewLayer_)
        mCaptureVideoPreviewLayer_->removeFromSuperview();
    mCaptureVideoPreviewLayer_ = CaptureVideoPreviewLayer::layerWithSession(mCaptureSession_);
    mCaptureVideoPreviewLayer_->setFrame({ { 0, 0 }, { PreviewWidth, PreviewHeight } });
    // The layer is added only when the container is known. createImagePickerWithViewType stores
    // the container before calling here, so the first session's layer lands in it.
    if (auto container = mContainerView_.lock())
        container->addSubview(mCaptureVideoPreviewLayer_);
    mCaptureVideoPreviewLayer_->setVideoGravity(LayerVideoGravity::ResizeAspectFill);

    // High is only a starting preset: createImagePickerWithViewType sets Photo or High right
    // after, according to the media type.
    mCaptureSession_->setSessionPreset(CaptureSessionPreset::High);
    mCaptureSession_->startRunning();
    mCaptureVideoPreviewLayer_->refresh();
}

void VKAVFoundationController::attachCamera(const std::shared_ptr<CaptureDevice>& camera)
{
    // Stored even when the input cannot be made. currentCamera reads the session's input rather
    // than this field.
    mCaptureDevice_ = camera;
    CaptureError error;
    mVideoCaptureDeviceInput_ = CaptureDeviceInput::deviceInputWithDevice(camera, &error);
    if (!mVideoCaptureDeviceInput_ || !mCaptureSession_->addInput(mVideoCaptureDeviceInput_))
        log("Camera input unavailable: %s", error.localizedDescription.c_str());
}

void VKAVFoundationController::createImagePickerWithViewType(
    const std::shared_ptr<View>& view, std::string_view mediaType)
{
    // Stored first, so that a session built just below adds its preview to this view.
    mContainerView_ = view;
    if (!mCaptureSession_)
        setupCaptureSession();
    // Covers a view that differs from the one the layer was first added to, and a first session
    // built while no container was known.
    if (view && mCaptureVideoPreviewLayer_->superview() != view)
        view->addSubview(mCaptureVideoPreviewLayer_);

    // Only the movie type gets High; kUTTypeImage and any other string get Photo. The preset is
    // changed inside one configuration, and only when it differs.
    const auto preset = mediaType == kUTTypeMovie ? CaptureSessionPreset::High : CaptureSessionPreset::Photo;
    mCaptureSession_->beginConfiguration();
    if (mCaptureSession_->sessionPreset() != preset)
        mCaptureSession_->setSessionPreset(preset);
    mCaptureSession_->commitConfiguration();
}

void VKAVFoundationController::captureMediaWithStateInfo(VKCaptureState state, const MediaCaptureInfo* info)
{
    // A photo is taken through the still output in every mode, with or without the own recorder.
    if (state == VKCaptureStatePhoto) {
        captureStillImage();
        return;
    }
    const bool startOrStop = state == VKCaptureStateStartVideo || state == VKCaptureStateStopVideo;
    // In default camera mode, start and stop go to the system movie output. Pause and resume, and
    // every state outside that mode, go to the own recorder, which ignores them when none was
    // created.
    if (startOrStop && isDefaultCameraMode()) {
        if (state == VKCaptureStateStartVideo)
            startDefaultCameraRecording();
        else if (mCaptureMovieFileOutput_)
            mCaptureMovieFileOutput_->stopRecording();
        return;
    }
    mVideoRecorderController_.drive(state, info);
}

void VKAVFoundationController::captureStillImage()
{
    if (!mCaptureStillImageOutput_)
        return;
    const auto& connections = mCaptureStillImageOutput_->connections();
    // Only the first connection is used, and it gets the current orientation, if there is one,
    // before the shot.
    const auto connection = connections.empty() ? nullptr : connections.front();
    if (connection) {
        if (auto orientation = connectionOrientation())
            connection->setVideoOrientation(*orientation);
    }
    // The capture completes on the framework's thread; what the capture controllers do with the
    // result (views, timers, the database) belongs on the main thread, so it is handed over there.
    mCaptureStillImageOutput_->captureStillImageAsynchronouslyFromConnection(connection,
        [weak = weak_from_this()](
            const std::optional<CameraFrame>& sampleBuffer, const std::optional<CaptureError>& error) {
            MediaCaptureInfo result;
            // An error from the framework is reported even when a sample buffer came with it:
            // failure keeps that error unless a failed decode replaces it.
            std::optional<CaptureError> failure = error;
            if (sampleBuffer) {
                Data jpeg = CaptureStillImageOutput::jpegStillImageNSDataRepresentation(*sampleBuffer);
                // Decoded only as far as the save needs: the crop of a zoomed shot, or the medium
                // image's size of a plain one whose bytes are kept as they are.
                if (auto image = Image::fromJPEGDeferred(
                        std::make_shared<const Data>(jpeg), 1.0, DecodeLimits::trusted())) {
                    // The decoded image and the untouched JPEG bytes are stored together, so the
                    // save can keep the bytes without encoding them again.
                    result[std::string(UIImagePickerControllerOriginalImage)] = *image;
                    result[std::string(UIImagePickerControllerOriginalImageData)] = std::move(jpeg);
                } else {
                    // With an unreadable buffer the dictionary stays empty, and only this error is
                    // sent.
                    failure = CaptureError { CaptureErrorDomain, -11800, "The picture could not be read" };
                }
            }
            // The controller is held weakly. If it or its delegate is gone by the time the main
            // thread runs this, the result is dropped without a report.
            performOnMainThread([weak, result = std::move(result), failure] {
                auto self = weak.lock();
                auto delegate = self ? self->mMediaDelegate() : nullptr;
                if (!delegate)
                    return;
                if (failure)
                    delegate->avFoundationErrorOccurred(*failure);
                else
                    delegate->didCaptureMediaWithInfo(result);
            });
        });
}

void VKAVFoundationController::startDefaultCameraRecording()
{
    if (!mCaptureMovieFileOutput_)
        return;
    // Asks for background time for the recording. Its ID is ended in
    // captureOutputDidFinishRecordingToOutputFileAtURL.
    if (deviceSupportsMultitasking())
        mBackgroundRecordingID_ = BackgroundTasks::shared().beginBackgroundTaskWithExpirationHandler([] {});
    // The count starts at zero here and only the timer raises it, so the delegate sees 0, then 1,
    // 2 and so on, one per second.
    mVideoDurationCount_ = 0;

    const auto path = movieFilePath();
    std::error_code error;
    // symlink_status looks at the path itself, not at what a link points to. The error_code
    // overloads keep a failed lookup or removal from throwing.
    const auto status = std::filesystem::symlink_status(path, error);
    // A link in the movie's place is never followed nor removed: the recording fails instead.
    if (status.type() == std::filesystem::file_type::symlink) {
        // The failure goes through the finish callback. That callback reports VideoRecordError to
        // the delegate and ends the background task begun above, so beginning and ending stay
        // paired.
        captureOutputDidFinishRecordingToOutputFileAtURL(*mCaptureMovieFileOutput_, path,
            CaptureError { CaptureErrorDomain, -11823, "The movie's place is taken by a link" });
        return;
    }
    // Any earlier movie at the path is removed so that the new recording can be written there. A
    // path that does not exist needs nothing.
    if (status.type() != std::filesystem::file_type::not_found)
        std::filesystem::remove(path, error);

    if (auto orientation = connectionOrientation()) {
        for (const auto& connection : mCaptureMovieFileOutput_->connections()) {
            if (connection->isVideoOrientationSupported())
                connection->setVideoOrientation(*orientation);
        }
    }
    if (auto delegate = mMediaDelegate())
        delegate->updateVideoRecordTimerForDefaultCamera(0);
    // The controller passes itself, weakly, as the recording delegate, so the start and finish
    // callbacks below come back here.
    mCaptureMovieFileOutput_->startRecordingToOutputFileURL(path, weak_from_this());
}

void VKAVFoundationController::captureOutputDidStartRecordingToOutputFileAtURL(
    CaptureMovieFileOutput& /*output*/, const std::filesystem::path& /*url*/)
{
    // The timer starts only once the output reports that recording has begun, not when it is asked
    // to. Assigning the new timer replaces any earlier one.
    mDefaultVideoDurationTimer_ = Timer::schedule(
        1.0, Timer::Repeats::Yes, [this] { defaultVideoDurationTimerFired(); });
}

void VKAVFoundationController::defaultVideoDurationTimerFired()
{
    // Without a delegate the tick is skipped, and the count does not advance.
    if (auto delegate = mMediaDelegate()) {
        ++mVideoDurationCount_;
        delegate->updateVideoRecordTimerForDefaultCamera(mVideoDurationCount_);
    }
}

void VKAVFoundationController::captureOutputDidFinishRecordingToOutputFileAtURL(
    CaptureMovieFileOutput& /*output*/, const std::filesystem::path& url, const std::optional<CaptureError>& error)
{
    // Dropping the timer stops the ticks before the result is reported.
    mDefaultVideoDurationTimer_.reset();
    MediaCaptureInfo result;
    // The dictionary holds either the error or the movie's path, never both.
    if (error)
        result[std::string(VideoRecordError)] = *error;
    else
        result[std::string(UIImagePickerControllerMediaURL)] = url;
    if (auto delegate = mMediaDelegate())
        delegate->didCaptureMediaWithInfo(result);
    if (deviceSupportsMultitasking())
        BackgroundTasks::shared().endBackgroundTask(mBackgroundRecordingID_);
}

void VKAVFoundationController::zoomMedia(const AffineTransform& transform)
{
    // Only the preview layer is transformed; the camera's own settings are left as they are.
    if (mCaptureVideoPreviewLayer_)
        mCaptureVideoPreviewLayer_->setAffineTransform(transform);
}

void VKAVFoundationController::setMMediaDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
{
    mMediaDelegate_ = std::move(delegate);
}

void VKAVFoundationController::createVideoRecorderController()
{
    // The own recorder reports to the delegate held at this moment, so setMMediaDelegate has to
    // come first. A later change of delegate reaches the recorder only through another create.
    mVideoRecorderController_.create(mMediaDelegate_);
}

void VKAVFoundationController::removeVideoRecorderController()
{
    mVideoRecorderController_.remove();
}

void VKAVFoundationController::startRunning()
{
    // Both calls do nothing before the first session and after a rebuild has dropped it.
    if (mCaptureSession_)
        mCaptureSession_->startRunning();
}

void VKAVFoundationController::stopRunning()
{
    if (mCaptureSession_)
        mCaptureSession_->stopRunning();
}

std::optional<Image> VKAVFoundationController::firstFrameImage()
{
    return mVideoRecorderController_.firstFrameImage();
}

void VKAVFoundationController::didReceiveAudioSessionInterruptionBegin()
{
    mVideoRecorderController_.audioSessionInterruptionBegin();
}

void VKAVFoundationController::didReceiveAudioSessionInterruptionEnd()
{
    mVideoRecorderController_.audioSessionInterruptionEnd();
}

std::shared_ptr<CaptureDevice> VKAVFoundationController::currentCamera() const
{
    // The camera is read from the session's video input, so it follows a toggle or a reconnection.
    // Without an input every query below answers no, and cameraPosition answers Unspecified.
    return mVideoCaptureDeviceInput_ ? mVideoCaptureDeviceInput_->device() : nullptr;
}

bool VKAVFoundationController::isAdjustingFocus()
{
    const auto camera = currentCamera();
    return camera && camera->isAdjustingFocus();
}

bool VKAVFoundationController::isTapToFocusSupported()
{
    const auto camera = currentCamera();
    return camera && camera->isFocusPointOfInterestSupported();
}

bool VKAVFoundationController::hasFlash()
{
    const auto camera = currentCamera();
    return camera && camera->hasFlash();
}

bool VKAVFoundationController::hasTorch()
{
    const auto camera = currentCamera();
    return camera && camera->hasTorch();
}

CaptureDevicePosition VKAVFoundationController::cameraPosition()
{
    const auto camera = currentCamera();
    return camera ? camera->position() : CaptureDevicePosition::Unspecified;
}

bool VKAVFoundationController::hasMultipleCameras()
{
    // Counts every video device, whatever its position.
    return CaptureDevice::devicesWithMediaType(CaptureMediaType::Video).size() > 1;
}

void VKAVFoundationController::reportDeviceLockFailure(const CaptureError& error)
{
    if (auto delegate = mMediaDelegate())
        delegate->acquiringDeviceLockFailedWithError(error);
}

// Every camera change goes through here as lock, change, unlock. A lock failure goes to the
// delegate and the change is skipped. Without a camera nothing happens and nothing is reported.
void VKAVFoundationController::configureCurrentCamera(const std::function<void(CaptureDevice&)>& change)
{
    const auto camera = currentCamera();
    if (!camera)
        return;
    CaptureError error;
    if (!camera->lockForConfiguration(&error)) {
        reportDeviceLockFailure(error);
        return;
    }
    change(*camera);
    camera->unlockForConfiguration();
}

void VKAVFoundationController::setFlashMode(CaptureFlashMode mode)
{
    const auto camera = currentCamera();
    // An unsupported or unchanged mode returns before locking, so no lock is taken for a change
    // that does nothing.
    if (!camera || !camera->isFlashModeSupported(mode) || camera->flashMode() == mode)
        return;
    configureCurrentCamera([mode](CaptureDevice& device) { device.setFlashMode(mode); });
}

void VKAVFoundationController::setTorchMode(CaptureTorchMode mode)
{
    const auto camera = currentCamera();
    if (!camera || !camera->isTorchModeSupported(mode) || camera->torchMode() == mode)
        return;
    configureCurrentCamera([mode](CaptureDevice& device) { device.setTorchMode(mode); });
}

void VKAVFoundationController::setFocusMode(CaptureFocusMode mode)
{
    const auto camera = currentCamera();
    if (!camera || !camera->isFocusModeSupported(mode) || camera->focusMode() == mode)
        return;
    configureCurrentCamera([mode](CaptureDevice& device) { device.setFocusMode(mode); });
}

void VKAVFoundationController::focusAtPoint(Point point)
{
    const auto camera = currentCamera();
    // Both a focus point and the AutoFocus mode must be supported, or the tap is ignored. The
    // point is set before the mode.
    if (!camera || !camera->isFocusPointOfInterestSupported()
        || !camera->isFocusModeSupported(CaptureFocusMode::AutoFocus))
        return;
    configureCurrentCamera([point](CaptureDevice& device) {
        device.setFocusPointOfInterest(point);
        device.setFocusMode(CaptureFocusMode::AutoFocus);
    });
}

void VKAVFoundationController::exposureAtPoint(Point point)
{
    const auto camera = currentCamera();
    // Exposure likewise needs both the point and ContinuousAutoExposure support. The mode is
    // continuous rather than one-shot.
    if (!camera || !camera->isExposurePointOfInterestSupported()
        || !camera->isExposureModeSupported(CaptureExposureMode::ContinuousAutoExposure))
        return;
    configureCurrentCamera([point](CaptureDevice& device) {
        device.setExposurePointOfInterest(point);
        device.setExposureMode(CaptureExposureMode::ContinuousAutoExposure);
    });
}

bool VKAVFoundationController::cameraToggle()
{
    if (!hasMultipleCameras() || !mCaptureSession_)
        return false;
    CaptureDevicePosition wanted;
    // Only back and front swap. A camera at any other position, or no camera at all (Unspecified),
    // ends the toggle with false.
    switch (cameraPosition()) {
    case CaptureDevicePosition::Back:
        wanted = CaptureDevicePosition::Front;
        break;
    case CaptureDevicePosition::Front:
        wanted = CaptureDevicePosition::Back;
        break;
    default:
        return false;
    }
    std::shared_ptr<CaptureDevice> camera;
    // Takes the first device at the wanted position.
    for (const auto& candidate : CaptureDevice::devicesWithMediaType(CaptureMediaType::Video)) {
        if (candidate->position() == wanted) {
            camera = candidate;
            break;
        }
    }
    CaptureError error;
    auto input = CaptureDeviceInput::deviceInputWithDevice(camera, &error);
    // An input that cannot be made is reported to the delegate as an error, and the session keeps
    // its camera.
    if (!input) {
        if (auto delegate = mMediaDelegate())
            delegate->avFoundationErrorOccurred(error);
        return false;
    }
    const auto previous = mVideoCaptureDeviceInput_;
    // Removing and adding inside one configuration swaps the cameras at once. If the new input is
    // refused, the previous one is put back, so the session keeps a camera.
    mCaptureSession_->beginConfiguration();
    mCaptureSession_->removeInput(previous);
    if (mCaptureSession_->addInput(input))
        mVideoCaptureDeviceInput_ = input;
    else
        mCaptureSession_->addInput(previous);
    mCaptureSession_->commitConfiguration();
    return true;
}

void VKAVFoundationController::avFoundationAVCaptureSessionRuntimeErrorNotification(const Notification& notification)
{
    // A late error of a session already dropped has nothing left to rebuild.
    if (!mCaptureSession_ || notification.object != mCaptureSession_.get())
        return;
    // Touches are held off for the whole rebuild, including the screen's disappear and appear
    // calls that run from it.
    Application::shared().beginIgnoringInteractionEvents();
    rebuildAfterRuntimeError();
    Application::shared().endIgnoringInteractionEvents();
}

void VKAVFoundationController::captureDeviceConnectionDidChange()
{
    // A camera that went away and came back is still the session's input and shows again by itself.
    const auto current = mCaptureSession_ ? mCaptureSession_->videoInput() : nullptr;
    // Returns when there is no session or its camera is still connected. Otherwise a disconnected
    // input, or a session that never had a camera, gets the back camera.
    if (!mCaptureSession_ || (current && current->device()->isConnected()))
        return;
    const auto camera = backCamera();
    // With no back camera, a disconnected input stays as it is.
    if (!camera)
        return;
    mCaptureSession_->beginConfiguration();
    if (current)
        mCaptureSession_->removeInput(current);
    attachCamera(camera);
    mCaptureSession_->commitConfiguration();
}

void VKAVFoundationController::rebuildAfterRuntimeError()
{
    // A recording still running is stopped first, so that its finish callback can still report.
    if (mCaptureMovieFileOutput_ && mCaptureMovieFileOutput_->isRecording())
        mCaptureMovieFileOutput_->stopRecording();
    mCaptureSession_->beginConfiguration();
    // The lists are copied before removal, because removing from the session changes the very
    // lists being walked.
    for (const auto& input : std::vector(mCaptureSession_->inputs()))
        mCaptureSession_->removeInput(input);
    for (const auto& output : std::vector(mCaptureSession_->outputs()))
        mCaptureSession_->removeOutput(output);
    mCaptureSession_->commitConfiguration();
    // With the session dropped, the next createImagePickerWithViewType builds a new one, and late
    // notifications for the old session are ignored.
    mCaptureSession_.reset();

    CameraScreenProvider provider;
    {
        std::lock_guard lock(providerMutex);
        // The provider is copied under the lock and called outside it, so a provider that itself
        // calls setCameraScreenProvider does not block on the mutex.
        provider = cameraScreenProvider();
    }
    auto screen = provider ? provider() : nullptr;
    // Only a screen in view goes through disappear and appear; one covered by another screen
    // makes its new capture controller when it comes back into view.
    if (!screen || !screen->isViewLoaded() || !screen->view()->window())
        return;
    // An unanimated disappear-then-appear cycle, run on a screen that is in view.
    screen->viewWillDisappear(false);
    screen->viewDidDisappear(false);
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
}
