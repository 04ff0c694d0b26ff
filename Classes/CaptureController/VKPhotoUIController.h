#pragma once

#include "Classes/CaptureController/VKTouchProtocol.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Services/AccelerometerDelegate.h"
#include "Platform/UI/AlertView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class AccelerometerFilter;
class CaptureSaveScreens;
class MediaUICallBackDelegate;
class RootViewController;
class VKTouchView;

namespace platform {
class ActivityIndicatorView;
class Button;
class Control;
class Image;
class ImageView;
class Label;
class LevelMeter;
class Slider;
class Timer;
class View;
}

// The photo mode's overlay: the views and controls over the live preview while the photo capture
// controller is current. It owns the option strip, the zoom slider, the grid, the big button's
// touch area, the anti-shake meter and its accelerometer logic, the self-timer count-down and the
// focus box, and shows what the user sees between the shutter and the stored photo: the white
// flash, the frozen screen with its processing indicator, the shrink into the Vudod Uviz button,
// the manual save screen and the "Saving" screen. It reports to its capture controller and drives
// the camera screen's bars. Main thread only.
//
// Every delayed call and timer it starts ends with it (tear-down or destruction), and the
// accelerometer stops reporting to it then, so nothing reaches an overlay that is gone.
class VKPhotoUIController : public VKTouchProtocol,
                            public platform::AccelerometerDelegate,
                            public platform::AlertViewDelegate,
                            public std::enable_shared_from_this<VKPhotoUIController> {
public:
    static std::shared_ptr<VKPhotoUIController> initWithViewDelegate(
        const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate);
    static std::shared_ptr<VKPhotoUIController> initWithView(const std::shared_ptr<platform::View>& view);
    ~VKPhotoUIController() override;

    // Sent by the photo capture controller.
    void showFeatures(bool show);
    void startAntishakeCapture();
    void setupUIForCapture();
    void startTimerCapture();
    void performSelectorToFreezeUI(bool freeze);
    void tapToFocusAnimation(platform::Point point);
    void tapToExposeAnimation(platform::Point point);
    void viewDidAppearUIUpdationAfterDelay(std::int16_t seconds);
    void cleanupOnAppResign();
    void tearDown();
    void resetZooming();

    // Capture feedback and the two save screens.
    void setupBackgroundSavingUI();
    void setupCameraFlash(bool prepare);
    void flashScreenOnCapture();
    void startPhotoClickedAnimation();
    void displayScreenImage();
    void animateScreenImage();
    void hideScreenImage();
    void startBGProcessingAnimator();
    void stopBGProcessingAnimator();
    void displayPhotoSaveScreen();
    void startRemoveManualSaveScreenAnimation();
    void displayBGSavingScreen();
    void backgroundSaveCompleted();
    void saveImageInBG(platform::Control* sender);
    void deleteImageInBG(platform::Control* sender);
    // Forwarders to the camera screen.
    void updateBGSaveBadge();
    void startUnhideBGSaveBadgeAnimation();
    void startHideBGSaveBadgeAnimation();
    static bool isBGProgressRequired();

    // Option strip buttons and the zoom slider.
    void toggleAntiShake(platform::Control& sender);
    void toggleBurstMode(platform::Control& sender);
    void toggleTimerMode(platform::Control& sender);
    void toggleGridLinesMode(platform::Control& sender);
    void toggleBigButtonState(platform::Control& sender);
    void showTags(platform::Control& sender);
    void toggleGeoTags(platform::Control& sender);
    void showSettings(platform::Control& sender);
    void showInfo(platform::Control& sender);
    void zoomPhoto(platform::Control& sender);

    // The anti-shake wait: this overlay, or nothing, hears the accelerometer.
    void setupAccelerometerWithDelegate(const std::shared_ptr<platform::AccelerometerDelegate>& delegate);
    void accelerometerDidAccelerate(const platform::Acceleration& acceleration) override;
    void captureTimerFired();
    void geoTagInfoRecieved();

    void touchBeganAtPoint(platform::Point point) override;
    void touchEndAtPoint(platform::Point) override { }
    void touchMovedAtPoint(platform::Point) override { }
    void touchCancelAtPoint(platform::Point) override { }
    void doubleTap() override { resetZooming(); }

    // Read by the capture controller.
    bool mIsGeoTagOn() const { return mIsGeoTagOn_; }
    bool mIsTagOn() const { return mIsTagOn_; }
    const std::shared_ptr<platform::Slider>& mZoomSlider() const { return mZoomSlider_; }
    const std::shared_ptr<platform::ImageView>& mScreenImageView() const { return mScreenImageView_; }
    std::shared_ptr<platform::ImageView> mBGScreenImageView() const;

    // What tests and the simulator look at.
    const std::shared_ptr<platform::View>& mOptionMenu() const { return mOptionMenu_; }
    const std::shared_ptr<VKTouchView>& mTouchView() const { return mTouchView_; }
    const std::shared_ptr<platform::View>& mFlashView() const { return mFlashView_; }
    const std::shared_ptr<platform::LevelMeter>& mLevelMeter() const { return mLevelMeter_; }
    const std::shared_ptr<platform::ImageView>& mTimerImageView() const { return mTimerImageView_; }
    std::shared_ptr<platform::View> mBGContainerView() const;
    std::shared_ptr<platform::View> mBGSavingView() const;
    std::shared_ptr<platform::Label> mBGSavingProgressLabel() const;
    bool mIsAntishakeOn() const { return mIsAntishakeOn_; }

private:
    VKPhotoUIController(const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate);
    void observeGeoTagDenial();
    std::shared_ptr<platform::View> containerView() const { return mContainerView_.lock(); }
    std::shared_ptr<RootViewController> cameraScreen() const;
    std::shared_ptr<MediaUICallBackDelegate> captureDelegate() const { return mMediaUICallBackDelegate_.lock(); }

    void setupOptionButtonsState();
    void setupZoomSlider();
    void createViews();
    void putOnGridlineSetup();
    void putOnBigButtonSetup();
    void setOptionImage(platform::Control& sender, const char* onImage, const char* offImage, bool on);
    void closeOptionStripSoon();
    void stopAccelerometer();
    void alertUserWithString(const std::string& message);
    void applyZoom();
    void freezeUI(bool freeze);
    void tapAnimationAtPoint(platform::Point point, double duration, int repeats);
    void antishakeShoot();
    void endTimerCountDown();
    void playTick();
    void showScreenGrab(platform::ImageView& view, double heightInPoints);
    void shrinkScreenImageIntoQuickRollButton();
    void flashAnimationDidEnd();

    std::weak_ptr<platform::View> mContainerView_;
    std::shared_ptr<platform::View> mOptionMenu_;
    std::shared_ptr<platform::Slider> mZoomSlider_;
    std::shared_ptr<platform::View> mGridlineView_;
    std::shared_ptr<VKTouchView> mTouchView_;
    std::unique_ptr<AccelerometerFilter> mAccFilter_;
    std::shared_ptr<platform::LevelMeter> mLevelMeter_;
    double mStartTime_ = 0.0;
    std::shared_ptr<platform::ImageView> mTimerImageView_;
    bool mIsAntishakeOn_ = false;
    bool mIsBurstModeShown_ = false;
    bool mIsTimerShown_ = false;
    bool mIsGridShown_ = false;
    bool mIsBigButtonEnabled_ = false;
    bool mIsTagOn_ = false;
    bool mIsGeoTagOn_ = false;
    std::int16_t mTimerCount_ = -1;
    std::unique_ptr<platform::Timer> mTimedTimer_;
    std::shared_ptr<platform::View> mFlashView_;
    std::shared_ptr<platform::ImageView> mScreenImageView_;
    std::shared_ptr<platform::ActivityIndicatorView> mBGSavingIndicator_;
    // The manual save screen and the saving screen with their views.
    std::shared_ptr<CaptureSaveScreens> saveScreens_;
    std::weak_ptr<MediaUICallBackDelegate> mMediaUICallBackDelegate_;
    std::shared_ptr<platform::ImageView> mTapToFocusImageView_;

    platform::NotificationToken geoTagObservation_;
    // The option strip's close after a toggle, the touch view's appearance and the start of the
    // accelerometer: each cancelled on its own, all of them with the overlay.
    platform::DelayedCalls optionStripCalls_;
    platform::DelayedCalls appearanceCalls_;
    platform::DelayedCalls accelerometerCalls_;
};
