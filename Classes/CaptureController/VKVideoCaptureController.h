#pragma once

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/CaptureController/Common/MediaCaptureProtocol.h"
#include "Classes/CaptureController/Common/MediaUICallBackDelegate.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"

#include <cstdint>
#include <memory>
#include <vector>

class MediaCaptureDeviceProtocol;
class RootViewController;
class VKVideo;
class VKVideoUIController;

namespace platform {
struct CaptureError;
struct Notification;
}

// The capture controller of the camera screen's video mode: starts, pauses, resumes and stops
// recordings and hands a finished video to the video screen. A recording is made by the system
// camera (the session's movie output, or the picker's movie mode) when the settings choose it, or
// else by the program's own screen-grab recorder, which the device makes for this controller and
// which reports back to it. Owns the video overlay.
//
// Made by the camera screen (make_shared, then one of the two init calls) and let go after
// tearDown or destroyCapture. Main thread only; the one callback that may come from the
// recorder's threads (savingAudioCommenced) changes the overlay on the main thread.
class VKVideoCaptureController : public MediaCaptureProtocol,
                                 public MediaCaptureCallBackDelegate,
                                 public MediaUICallBackDelegate,
                                 public std::enable_shared_from_this<VKVideoCaptureController> {
public:
    VKVideoCaptureController();
    ~VKVideoCaptureController() override;
    VKVideoCaptureController(const VKVideoCaptureController&) = delete;
    VKVideoCaptureController& operator=(const VKVideoCaptureController&) = delete;

    // MediaCaptureProtocol
    void captureMedia(VKCaptureState state) override;
    std::shared_ptr<platform::View> containerView() const override { return mContainerView_.lock(); }
    void initWithContainerView(const std::shared_ptr<platform::View>& view) override;
    void initDefaultWithContainerView(const std::shared_ptr<platform::View>& view) override;
    void tearDown() override;
    void destroyCapture() override;
    void showFeatures(bool show) override;
    bool isAnyTopBarViewPresent() override;
    void updateUICaptureState(std::int32_t state) override;
    void updateZoomSliderFrameForCaptureState(std::int32_t state) override;
    void viewWillAppear() override { }
    void viewDidAppearUIUpdation() override { }
    void viewWillDisappear() override { }
    void cleanupOnAppResign() override { }
    // The camera screen stops an own recording 0.8 s after the background; nothing else here.
    void handleApplicationDidEnterBackgroundCallback() override { }
    void handleApplicationWillEnterForegroundCallback() override { }
    void tapToFocus(platform::Point viewPoint) override;
    void tapToExpose(platform::Point viewPoint) override;
    bool hasMultipleCameras() override;
    bool cameraToggle() override;
    bool hasFlash() override;
    void setFlashMode(platform::CaptureFlashMode mode) override;
    void setTorchMode(platform::CaptureTorchMode mode) override;
    platform::CaptureDevicePosition cameraPosition() override;

    // MediaCaptureCallBackDelegate (updateVideoRecordTimerForDefaultCamera answers both protocols)
    void didCaptureMediaWithInfo(const MediaCaptureInfo& info) override;
    void updateVideoRecordTimerForDefaultCamera(std::uint32_t seconds) override;
    void recordingTimeElapsed(std::int32_t seconds) override;
    void didInvalidateRecordingTimerWithMemoryLimit(bool memoryLimit) override;
    void stopRecordingDueToLowMemory() override;
    void savingAudioCommenced() override;
    void updateBottombarUIForVideoCaptureState(std::int32_t state) override;
    void didCancelImagePicker() override;
    void avFoundationErrorOccurred(const platform::CaptureError& error) override;
    void acquiringDeviceLockFailedWithError(const platform::CaptureError& error) override;

    // MediaUICallBackDelegate
    void zoomMedia(const platform::AffineTransform& transform) override;

    // `info`: the start-video dictionary, or none for the system camera.
    void videoCaptureStarted(const MediaCaptureInfo* info);
    void videoSavingCompleted(const platform::Notification& notification);
    void loadVideoControllerWithVideo(const std::shared_ptr<VKVideo>& video);
    void didEncounterError(const platform::CaptureError& error);
    void addTagsToCapturedImage(std::int64_t mediaId);
    void didReceiveAudioSessionInterruptionBegin();
    void didReceiveAudioSessionInterruptionEnd();

    const std::shared_ptr<VKVideoUIController>& mVideoUIController() const { return mVideoUIController_; }
    const std::shared_ptr<MediaCaptureDeviceProtocol>& mMediaCaptureDevice() const { return mMediaCaptureDevice_; }
    VKCaptureState mVideoCaptureState() const { return mVideoCaptureState_; }

private:
    void takeDevice(const std::shared_ptr<platform::View>& view, bool afterPhotoMode);
    void setupUI();
    void observeNotifications();
    void endObserving();
    std::shared_ptr<RootViewController> cameraScreen() const;
    void startOwnRecording();
    void showRecordingTime(std::uint32_t seconds, bool systemCamera);
    void presentVideoScreen(std::int64_t mediaId, bool systemCamera);
    // The system camera's movie in the library, or nothing when it has no picture or length.
    std::shared_ptr<VKVideo> storeSystemCameraMovie(const MediaCaptureInfo& info);
    void endOwnRecordingWithError(const platform::CaptureError& error);

    std::weak_ptr<platform::View> mContainerView_;
    std::shared_ptr<VKVideoUIController> mVideoUIController_;
    std::shared_ptr<MediaCaptureDeviceProtocol> mMediaCaptureDevice_;
    VKCaptureState mVideoCaptureState_ = VKCaptureStatePhoto;

    // The own recorder's video between its start and its end.
    std::shared_ptr<VKVideo> recordingVideo_;
    std::vector<platform::NotificationToken> observers_;
    platform::DelayedCalls delayedCalls_;
};
