/*
 * Wraps a platform image picker as the capture device. createImagePickerWithViewType builds a
 * camera-mode picker, adds its view into the caller's view, runs its appear calls and keeps it in
 * mPickerController_ until tearDown takes it out. A photo request goes to the picker's
 * takePicture, while every other capture state, the first frame image and audio interruptions go
 * to the OwnVideoRecorder member. The picker reports back through the two delegate methods, which
 * forward to the media delegate held weakly in mMediaDelegate_. The picker's camera controls are
 * hidden while the own recorder exists or a photo is being taken.
 */
#include "Classes/CaptureController/Common/VKImagePickerController.h"

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/UI/View.h"

using namespace platform;

std::shared_ptr<VKImagePickerController> VKImagePickerController::sharedPickerController()
{
    static Singleton<VKImagePickerController> instance;
    // The lambda makes the instance that the Singleton hands out.
    return instance.get([] { return std::make_shared<VKImagePickerController>(); });
}

void VKImagePickerController::createImagePickerWithViewType(
    const std::shared_ptr<View>& view, std::string_view mediaType)
{
    // A picker left by a controller that was not torn down goes, rather than stay under the new one.
    tearDown();
    auto picker = ImagePickerController::create();
    picker->setSourceType(ImagePickerSourceType::Camera);
    picker->setMediaTypes({ std::string(mediaType) });
    picker->setShowsCameraControls(true);
    // The picker gets a weak link, so it does not keep this controller alive; weak_from_this is
    // empty unless this object is owned by a shared_ptr, as sharedPickerController makes it.
    picker->setDelegate(weak_from_this());
    if (view)
        view->addSubview(picker->view());
    // The picker's view is added directly rather than presented, so its appear calls are made here
    // by hand, and only then is the picker kept.
    picker->viewWillAppear(false);
    picker->viewDidAppear(false);
    mPickerController_ = std::move(picker);
}

void VKImagePickerController::captureMediaWithStateInfo(VKCaptureState state, const MediaCaptureInfo* info)
{
    // Start, stop, pause and resume video all go to the own recorder, whether or not a picker
    // exists.
    if (state != VKCaptureStatePhoto) {
        mVideoRecorderController_.drive(state, info);
        return;
    }
    if (!mPickerController_)
        return;
    // The controls hidden for the shot come back in
    // imagePickerControllerDidFinishPickingMediaWithInfo, and only where video capture is
    // available.
    mPickerController_->setShowsCameraControls(false);
    mPickerController_->takePicture();
}

void VKImagePickerController::tearDown()
{
    if (!mPickerController_)
        return;
    // Moving the picker out first leaves mPickerController_ empty, so a second tearDown returns at
    // once; clearing the delegate before the view goes keeps late results from reaching this
    // controller.
    auto picker = std::move(mPickerController_);
    picker->setDelegate({});
    picker->view()->removeFromSuperview();
    picker->viewWillDisappear(false);
    picker->viewDidDisappear(false);
}

void VKImagePickerController::zoomMedia(const AffineTransform& transform)
{
    if (mPickerController_)
        mPickerController_->setCameraViewTransform(transform);
}

void VKImagePickerController::setMMediaDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate)
{
    mMediaDelegate_ = std::move(delegate);
}

void VKImagePickerController::createVideoRecorderController()
{
    // The recorder is given the media delegate held now; while it exists the picker's own controls
    // stay hidden.
    mVideoRecorderController_.create(mMediaDelegate_);
    if (mPickerController_)
        mPickerController_->setShowsCameraControls(false);
}

void VKImagePickerController::removeVideoRecorderController()
{
    mVideoRecorderController_.remove();
    if (mPickerController_)
        mPickerController_->setShowsCameraControls(true);
}

std::optional<Image> VKImagePickerController::firstFrameImage()
{
    return mVideoRecorderController_.firstFrameImage();
}

void VKImagePickerController::didReceiveAudioSessionInterruptionBegin()
{
    mVideoRecorderController_.audioSessionInterruptionBegin();
}

void VKImagePickerController::didReceiveAudioSessionInterruptionEnd()
{
    mVideoRecorderController_.audioSessionInterruptionEnd();
}

void VKImagePickerController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ImagePickerController& picker, const MediaInfo& info)
{
    // Where video capture is not available, the controls hidden by a photo request stay hidden.
    if (isVideoCaptureAvailable())
        picker.setShowsCameraControls(true);
    // A media delegate that is gone is skipped and the result is dropped.
    if (auto delegate = mMediaDelegate())
        delegate->didCaptureMediaWithInfo(info);
}

void VKImagePickerController::imagePickerControllerDidCancel(ImagePickerController& /*picker*/)
{
    if (auto delegate = mMediaDelegate())
        delegate->didCancelImagePicker();
}
