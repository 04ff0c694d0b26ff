/*
 * Declares the messages the camera screen sends to its current capture controller, so the screen
 * can drive any controller through one interface. A controller gets its container view through one
 * of the two init messages. The remaining required messages pass on capture states, feature and
 * zoom-slider updates, the screen's appearance events and the application's resign, background and
 * foreground events. Every camera-setting message has a default, so a controller can leave out
 * those it does not support.
 */
#pragma once

#include "Classes/CaptureController/Common/VKCaptureState.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Media/CaptureTypes.h"

#include <cstdint>
#include <memory>

namespace platform {
class View;
}

// How the camera screen drives whichever capture controller is current. The optional messages
// have defaults that answer as a controller that does not answer them: NO, nothing, and the back
// camera.
class MediaCaptureProtocol {
public:
    virtual ~MediaCaptureProtocol() = default;

    virtual void captureMedia(VKCaptureState state) = 0;
    virtual std::shared_ptr<platform::View> containerView() const = 0;
    virtual void initWithContainerView(const std::shared_ptr<platform::View>& view) = 0;
    virtual void initDefaultWithContainerView(const std::shared_ptr<platform::View>& view) = 0;
    virtual void tearDown() = 0;
    virtual void destroyCapture() = 0;
    virtual void showFeatures(bool show) = 0;
    virtual void updateZoomSliderFrameForCaptureState(std::int32_t state) = 0;
    virtual void viewWillAppear() = 0;
    virtual void viewDidAppearUIUpdation() = 0;
    virtual void viewWillDisappear() = 0;
    virtual void cleanupOnAppResign() = 0;
    virtual void handleApplicationDidEnterBackgroundCallback() = 0;
    virtual void handleApplicationWillEnterForegroundCallback() = 0;

    virtual void tapToFocus(platform::Point /*viewPoint*/) { }
    virtual void tapToExpose(platform::Point /*viewPoint*/) { }
    virtual void updateVideoRecordTimerForDefaultCamera(std::uint32_t /*seconds*/) { }
    virtual void updateUICaptureState(std::int32_t /*state*/) { }
    virtual bool isAnyTopBarViewPresent() { return false; }
    virtual bool hasMultipleCameras() { return false; }
    // A controller that cannot switch cameras answers false, so the caller can tell that no toggle
    // took place.
    virtual bool cameraToggle() { return false; }
    virtual bool hasFlash() { return false; }
    virtual void setFlashMode(platform::CaptureFlashMode /*mode*/) { }
    virtual bool hasTorch() { return false; }
    virtual void setTorchMode(platform::CaptureTorchMode /*mode*/) { }
    // A controller without its own answer reports the back camera, even when it has no camera at
    // all.
    virtual platform::CaptureDevicePosition cameraPosition() { return platform::CaptureDevicePosition::Back; }
};
