#pragma once

#include "Classes/CaptureController/VKCameraMode.h"
#include "Platform/UI/ViewController.h"

#include <memory>

// A stand-in for the camera screen until the capture code arrives: it has the operations the
// application delegate calls and an empty view, and does nothing else.
//
// The three application-event hooks stay virtual in the real screen too: the shell's tests
// subclass the screen to record the events as they arrive, without starting a capture session.
class RootViewController : public platform::ViewController {
public:
    static std::shared_ptr<RootViewController> create();

    void viewDidLoad() override;

    VKCameraMode mCameraMode() const { return mCameraMode_; }
    void setMCameraMode(VKCameraMode mode) { mCameraMode_ = mode; }
    // A recording with the program's own recorder is under way.
    bool mShouldStopVideoAtBackGround() const { return mShouldStopVideoAtBackGround_; }
    void setMShouldStopVideoAtBackGround(bool stop) { mShouldStopVideoAtBackGround_ = stop; }

    virtual void cleanupAfterApplicationResigns() { }
    virtual void handleApplicationWillEnterForegroundCallback() { }
    virtual void handleApplicationDidEnterBackgroundCallback() { }

private:
    VKCameraMode mCameraMode_ = VKCameraModePhoto;
    bool mShouldStopVideoAtBackGround_ = false;
};
