#include "Classes/CaptureController/VKVideoCaptureController.h"

#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/CaptureController/Common/VKImagePickerController.h"
#include "Classes/Model/VKDeviceHelpers.h"

void VKVideoCaptureController::initDefaultWithContainerView(const std::shared_ptr<platform::View>& view)
{
    mContainerView_ = view;
    if (isSystemVersion4OrLater())
        mMediaCaptureDevice_ = VKAVFoundationController::sharedAVController();
    else
        mMediaCaptureDevice_ = VKImagePickerController::sharedPickerController();
    mMediaCaptureDevice_->createImagePickerWithViewType(view, kUTTypeMovie);
    mMediaCaptureDevice_->setMMediaDelegate(weak_from_this());
}

void VKVideoCaptureController::initWithContainerView(const std::shared_ptr<platform::View>& view)
{
    initDefaultWithContainerView(view);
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
