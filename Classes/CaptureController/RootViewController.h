#pragma once

#include "Classes/CaptureController/VKCameraMode.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>

class FanrelButton;
class MediaCaptureProtocol;
class NXFollowUIController;
class VKBadgeView;

namespace platform {
class Button;
class Control;
class ImageView;
class View;
}

// The camera screen: the root screen of the window, under every other screen. It shows the live
// preview of the current capture controller with the bottom bar over it (option strip, browser,
// shutter or record buttons, the photo/video switch, the pending-save badge), the flash selector
// and the camera-swap button; it makes a capture controller each time it comes into view, lets
// it go when covered, swaps it when the mode changes, and passes the application's events on.
//
// The three application-event hooks are virtual: the shell's tests subclass the screen to record
// the events as they arrive.
class RootViewController : public platform::ViewController {
public:
    static std::shared_ptr<RootViewController> create();
    // The camera screen whose view the given view is, or lies in; empty when there is none.
    static std::shared_ptr<RootViewController> cameraScreenOfView(const std::shared_ptr<platform::View>& view);
    ~RootViewController() override;

    VKCameraMode mCameraMode() const { return mCameraMode_; }
    void setMCameraMode(VKCameraMode mode) { mCameraMode_ = mode; }
    // A recording with the program's own recorder is under way.
    bool mShouldStopVideoAtBackGround() const { return mShouldStopVideoAtBackGround_; }
    void setMShouldStopVideoAtBackGround(bool stop) { mShouldStopVideoAtBackGround_ = stop; }
    const std::shared_ptr<MediaCaptureProtocol>& mMediaCaptureController() const { return mMediaCaptureController_; }

    // Application events, from the application delegate.
    virtual void cleanupAfterApplicationResigns();
    virtual void handleApplicationWillEnterForegroundCallback();
    virtual void handleApplicationDidEnterBackgroundCallback();

    // The life of the screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool isInView() const { return inView_; }
    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;

    // From the capture controllers, their overlays and the recorder.
    void updateBottombarUIForVideoCaptureState(std::int32_t state);
    void enableVideoRecordControls(bool enable);
    void freezeBottomBar(bool freeze);
    void hideFlashAndCameraControls(bool hide);
    void freezeFlashAndCameraControls(bool freeze);
    void freezeTopScreenControls(bool freeze);
    void freezeAndUnfreezeWithDelay(std::int32_t seconds);
    void updateOptionStripDisplayState();
    void insertBottomBarAboveView(const std::shared_ptr<platform::View>& view);
    void bringBottomBarToFront();
    void updateBGSaveBadge();
    // The badge fades in (shown from alpha 0) or out (hidden at the end) over 0.3 s.
    void startUnhideBGSaveBadgeAnimation();
    void startHideBGSaveBadgeAnimation();

    // Button actions. The sender is null when the application calls one itself: a touch on the
    // big shutter area, a recording stopped for lack of memory, a cancelled system camera.
    void showFeatures(platform::Control* sender);
    void showQuickRoll(platform::Control* sender);
    void capturePhoto(platform::Control* sender);
    void stopVideoCapture(platform::Control* sender);
    void pauseResumeVideoCapture(platform::Control* sender);
    void switchCameraMode(platform::Control* sender);
    void swapCamera(platform::Control* sender);
    void flashChange(platform::Control* sender);

    // The views the overlays reach.
    const std::shared_ptr<platform::View>& mBottomBarView() const { return mBottomBarView_; }
    const std::shared_ptr<platform::Button>& mQuickRollButton() const { return mQuickRollButton_; }
    const std::shared_ptr<platform::Button>& mCameraButton() const { return mCameraButton_; }
    const std::shared_ptr<platform::Button>& mOptionButton() const { return mOptionButton_; }
    const std::shared_ptr<VKBadgeView>& mBGSavingBadge() const { return mBGSavingBadge_; }
    const std::shared_ptr<FanrelButton>& mFlashViewButton() const { return mFlashViewButton_; }
    const std::shared_ptr<platform::Button>& mCameraToggleButton() const { return mCameraToggleButton_; }

private:
    void setGeneratesOrientationNotifications(bool generates);
    void setUpBottomBar();
    void setUpModeSwitch();
    void setupSwapCameraUI();
    void setupFlashLED();
    void removeFlashSelector();
    void backgroundSaveCompleted() { updateBGSaveBadge(); }
    void closeOptionStripIfOpen();
    void switchMode(VKCameraMode mode);
    void toggleCamera();
    void stopVideoRecordingWithDelay();
    void removeFollowPrompt();
    void showFollowPromptIfNotVisible();
    void setTorchFromLEDInVideoModeOnBackCamera();
    bool hasTopControls() const;
    // Delays of the mode switch, as the system and the camera in use ask for them.
    static double modeSwitchDelay();
    double switchModeSettleDelay() const;
    std::shared_ptr<platform::Button> addBarButton(const std::shared_ptr<platform::View>& bar,
        const platform::Rect& frame, void (RootViewController::*action)(platform::Control*));
    std::shared_ptr<RootViewController> self();

    std::shared_ptr<platform::Button> mCameraButton_;
    std::shared_ptr<platform::Button> mOptionButton_;
    std::shared_ptr<platform::Button> mQuickRollButton_;
    std::shared_ptr<platform::Button> mVideoStartRecordButton_;
    std::shared_ptr<platform::Button> mVideoStopRecordButton_;
    std::shared_ptr<platform::Button> mRecordPauseButton_;
    std::shared_ptr<platform::View> mBottomBarView_;
    std::shared_ptr<platform::ImageView> mCameraModeOptionPointer_;
    std::shared_ptr<platform::Button> mPhotoVideoSwitch_;
    std::shared_ptr<platform::View> mCameraModeOptionView_;
    std::shared_ptr<platform::ImageView> mPhotoCameraImage_;
    std::shared_ptr<platform::ImageView> mVideoCameraImage_;
    std::shared_ptr<VKBadgeView> mBGSavingBadge_;
    VKCameraMode mCameraMode_ = VKCameraModePhoto;
    bool mShouldStopVideoAtBackGround_ = false;
    std::shared_ptr<MediaCaptureProtocol> mMediaCaptureController_;
    std::shared_ptr<NXFollowUIController> mFollowUIController_;
    std::shared_ptr<FanrelButton> mFlashViewButton_;
    std::shared_ptr<platform::Button> mCameraToggleButton_;

    bool inView_ = false;
    bool generatesOrientationNotifications_ = false;
    platform::NotificationToken badgeObserver_;
    // The follow prompt's pending re-show, cancelled on its own; everything else deferred here.
    platform::DelayedCalls followReshowCalls_;
    platform::DelayedCalls delayedCalls_;
};
