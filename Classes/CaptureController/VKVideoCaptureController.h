#pragma once

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/CaptureController/Common/MediaCaptureProtocol.h"

#include <memory>

class MediaCaptureDeviceProtocol;

// A stand-in for the video mode's capture controller until video capture is built: it prepares
// the camera for movies and passes the camera, flash and torch operations on, so that the camera
// screen switches modes; recording does nothing yet. The video capture issue replaces it.
class VKVideoCaptureController : public MediaCaptureProtocol,
                                 public MediaCaptureCallBackDelegate,
                                 public std::enable_shared_from_this<VKVideoCaptureController> {
public:
    void captureMedia(VKCaptureState) override { }
    std::shared_ptr<platform::View> containerView() const override { return mContainerView_.lock(); }
    void initWithContainerView(const std::shared_ptr<platform::View>& view) override;
    void initDefaultWithContainerView(const std::shared_ptr<platform::View>& view) override;
    void tearDown() override { }
    void destroyCapture() override { }
    void showFeatures(bool) override { }
    void updateZoomSliderFrameForCaptureState(std::int32_t) override { }
    void viewWillAppear() override { }
    void viewDidAppearUIUpdation() override { }
    void viewWillDisappear() override { }
    void cleanupOnAppResign() override { }
    void handleApplicationDidEnterBackgroundCallback() override;
    void handleApplicationWillEnterForegroundCallback() override;
    bool hasMultipleCameras() override;
    bool cameraToggle() override;
    bool hasFlash() override;
    void setFlashMode(platform::CaptureFlashMode mode) override;
    void setTorchMode(platform::CaptureTorchMode mode) override;
    platform::CaptureDevicePosition cameraPosition() override;

    void didCaptureMediaWithInfo(const MediaCaptureInfo&) override { }

private:
    void takeDevice(const std::shared_ptr<platform::View>& view, bool afterPhotoMode);

    std::weak_ptr<platform::View> mContainerView_;
    std::shared_ptr<MediaCaptureDeviceProtocol> mMediaCaptureDevice_;
};
