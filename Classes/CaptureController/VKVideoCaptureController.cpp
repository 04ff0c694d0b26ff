#include "Classes/CaptureController/VKVideoCaptureController.h"

#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/CaptureController/Common/VKImagePickerController.h"
#include "Classes/Model/VKDeviceHelpers.h"

void VKVideoCaptureController::takeDevice(const std::shared_ptr<platform::View>& view, bool afterPhotoMode)
{
    mContainerView_ = view;
    if (isSystemVersion4OrLater())
        mMediaCaptureDevice_ = VKAVFoundationController::sharedAVController();
    else
        mMediaCaptureDevice_ = VKImagePickerController::sharedPickerController();
    mMediaCaptureDevice_->setMMediaDelegate(weak_from_this());
    // The own recorder films the preview that photo mode prepared; the system camera films movies.
    if (isDefaultCameraMode())
        mMediaCaptureDevice_->createImagePickerWithViewType(view, kUTTypeMovie);
    else if (!afterPhotoMode)
        mMediaCaptureDevice_->createImagePickerWithViewType(view, kUTTypeImage);
}

void VKVideoCaptureController::initDefaultWithContainerView(const std::shared_ptr<platform::View>& view)
{
    takeDevice(view, false);
}

void VKVideoCaptureController::initWithContainerView(const std::shared_ptr<platform::View>& view)
{
    takeDevice(view, true);
}

void VKVideoCaptureController::handleApplicationDidEnterBackgroundCallback()
{
    mMediaCaptureDevice_->stopRunning();
}

void VKVideoCaptureController::handleApplicationWillEnterForegroundCallback()
{
    mMediaCaptureDevice_->startRunning();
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
