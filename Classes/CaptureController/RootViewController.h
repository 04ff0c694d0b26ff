#pragma once

#include "Classes/CaptureController/VKCameraMode.h"
#include "Platform/UI/ViewController.h"

#include <memory>

namespace platform {
class Button;
class Control;
class View;
}

// A stand-in for the camera screen until the capture code arrives: it has the operations the
// application delegate calls and an empty view, and does nothing else.
//
// The three application-event hooks stay virtual in the real screen too: the shell's tests
// subclass the screen to record the events as they arrive, without starting a capture session.
class RootViewController : public platform::ViewController {
public:
    static std::shared_ptr<RootViewController> create();
    // The camera screen whose view the given view is, or lies in; empty when there is none.
    static std::shared_ptr<RootViewController> cameraScreenOfView(const std::shared_ptr<platform::View>& view);

    void viewDidLoad() override;

    VKCameraMode mCameraMode() const { return mCameraMode_; }
    void setMCameraMode(VKCameraMode mode) { mCameraMode_ = mode; }
    // A recording with the program's own recorder is under way.
    bool mShouldStopVideoAtBackGround() const { return mShouldStopVideoAtBackGround_; }
    void setMShouldStopVideoAtBackGround(bool stop) { mShouldStopVideoAtBackGround_ = stop; }

    virtual void cleanupAfterApplicationResigns() { }
    virtual void handleApplicationWillEnterForegroundCallback() { }
    virtual void handleApplicationDidEnterBackgroundCallback() { }

    // From the photo overlay; the stand-in keeps the bottom bar and Vudod Uviz button the overlay
    // places its views against, and does nothing else.
    void freezeBottomBar(bool) { }
    void hideFlashAndCameraControls(bool) { }
    void freezeFlashAndCameraControls(bool) { }
    void freezeTopScreenControls(bool) { }
    void updateOptionStripDisplayState() { }
    void insertBottomBarAboveView(const std::shared_ptr<platform::View>& view);
    void bringBottomBarToFront();
    void updateBGSaveBadge() { }
    void startUnhideBGSaveBadgeAnimation() { }
    void startHideBGSaveBadgeAnimation() { }
    void capturePhoto(platform::Control*) { }
    const std::shared_ptr<platform::View>& mBottomBarView() const { return mBottomBarView_; }
    const std::shared_ptr<platform::Button>& mQuickRollButton() const { return mQuickRollButton_; }

private:
    VKCameraMode mCameraMode_ = VKCameraModePhoto;
    bool mShouldStopVideoAtBackGround_ = false;
    std::shared_ptr<platform::View> mBottomBarView_;
    std::shared_ptr<platform::Button> mQuickRollButton_;
};
