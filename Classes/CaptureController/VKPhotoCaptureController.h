#pragma once

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Classes/CaptureController/Common/MediaCaptureProtocol.h"
#include "Classes/CaptureController/Common/MediaUICallBackDelegate.h"
#include "Classes/Model/BGPhotoInfo.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>

class MediaCaptureDeviceProtocol;
struct VKCoordinate;
class QuickRollViewController;
class VKPhotoUIController;

namespace platform {
class Timer;
}

// The capture controller of the camera screen's photo mode: from the shutter to the hand-over of
// a photo. It chooses between anti-shake, self-timer, burst and a single shot, lights the flash or
// the white screen flash, crops by the zoom and stamps the date, and hands the photo to the
// background save queue or, with automatic saving off, to the manual save screen. A burst stores
// its photos at once and shows them in the browser's review.
//
// Made by the camera screen (make_shared, then one of the two init calls) and let go after
// tearDown or destroyCapture. Main thread only; the background save runs on the save queue.
class VKPhotoCaptureController : public MediaCaptureProtocol,
                                 public MediaCaptureCallBackDelegate,
                                 public MediaUICallBackDelegate,
                                 public std::enable_shared_from_this<VKPhotoCaptureController> {
public:
    VKPhotoCaptureController();
    ~VKPhotoCaptureController() override;
    VKPhotoCaptureController(const VKPhotoCaptureController&) = delete;
    VKPhotoCaptureController& operator=(const VKPhotoCaptureController&) = delete;

    // MediaCaptureProtocol
    void captureMedia(VKCaptureState state) override;
    std::shared_ptr<platform::View> containerView() const override { return mContainerView_.lock(); }
    void initWithContainerView(const std::shared_ptr<platform::View>& view) override;
    void initDefaultWithContainerView(const std::shared_ptr<platform::View>& view) override;
    void tearDown() override;
    void destroyCapture() override;
    void showFeatures(bool show) override;
    void updateZoomSliderFrameForCaptureState(std::int32_t) override { }
    void viewWillAppear() override { }
    void viewDidAppearUIUpdation() override;
    void viewWillDisappear() override { }
    void cleanupOnAppResign() override;
    void handleApplicationDidEnterBackgroundCallback() override;
    void handleApplicationWillEnterForegroundCallback() override;
    void tapToFocus(platform::Point viewPoint) override;
    void tapToExpose(platform::Point viewPoint) override;
    bool isAnyTopBarViewPresent() override { return false; }
    bool hasMultipleCameras() override;
    bool cameraToggle() override;
    bool hasFlash() override;
    void setFlashMode(platform::CaptureFlashMode mode) override;
    void setTorchMode(platform::CaptureTorchMode mode) override;
    platform::CaptureDevicePosition cameraPosition() override;

    // MediaCaptureCallBackDelegate
    void didCaptureMediaWithInfo(const MediaCaptureInfo& info) override;
    void avFoundationErrorOccurred(const platform::CaptureError& error) override;
    void acquiringDeviceLockFailedWithError(const platform::CaptureError& error) override;

    // MediaUICallBackDelegate
    void zoomMedia(const platform::AffineTransform& transform) override;
    void saveMediaInBG() override;
    void captureWithBackgroundSavingOpForState(VKCaptureState state) override;

    // The saving screen is due: exactly ten saves are pending.
    static bool isBGProgressRequired();
    // The background save's work, on the save queue's thread.
    static void myTaskMethod(const BGPhotoInfo& info);
    // The camera's picture cropped by the zoom, reduced to the resolution and date-stamped, as the
    // settings and the overlay say now.
    std::optional<platform::Image> updateImage(const platform::Image& image);

    const std::shared_ptr<VKPhotoUIController>& mPhotoUIController() const { return mPhotoUIController_; }
    const std::shared_ptr<MediaCaptureDeviceProtocol>& mMediaCaptureDevice() const { return mMediaCaptureDevice_; }
    std::int16_t mBurstPhotoCount() const { return mBurstPhotoCount_; }
    bool hasPhotoWaitingForManualSave() const { return mBGImageInfo_.has_value(); }

private:
    void takeDevice(const std::shared_ptr<platform::View>& view, bool prepareForStills);
    void setupUI();
    void observeBackgroundSaves();
    void backgroundSaveCompleted();

    void performVKCameraOperations(const MediaCaptureInfo& info);
    void performZoomOptions(const platform::Image& image);
    void performBurstModeOperation(const MediaCaptureInfo& info);
    // The dictionary of a photo; the camera's bytes and the resolution only on the plain path.
    BGPhotoInfo makePhotoInfo(const platform::Image& image, const MediaCaptureInfo* plainPathInfo);
    void queueBackgroundSave(const BGPhotoInfo& info);
    void unfreezeAfterSave();
    void showFrozenImageCroppedIn(bool manualSaveScreen);
    void addTagsToCapturedImage(std::int64_t mediaId);

    void startBurstModeCapture();
    void captureBurstModePhotos();
    void loadBurstModeController();
    void startBurstModeTimer();
    void stopBurstModeTimer();
    void endBurst();

    float zoomValue() const;
    // Where the photo was taken, with the geotag option on; (-1, -1) otherwise.
    VKCoordinate photoLocation() const;
    bool isFrontCamera();
    bool showsClickAnimation() const;
    void afterDelay(double seconds, void (VKPhotoCaptureController::*call)());

    std::weak_ptr<platform::View> mContainerView_;
    std::shared_ptr<VKPhotoUIController> mPhotoUIController_;
    std::optional<BGPhotoInfo> mBGImageInfo_;
    std::shared_ptr<MediaCaptureDeviceProtocol> mMediaCaptureDevice_;
    std::int16_t mBurstPhotoCount_ = 0;
    std::unique_ptr<platform::Timer> mBurstModeIntervalTimer_;
    std::shared_ptr<QuickRollViewController> mProcessPhotoDelegate_;
    bool mIsInBackground_ = false;

    platform::NotificationToken badgeObserver_;
    platform::DelayedCalls delayedCalls_;
};
