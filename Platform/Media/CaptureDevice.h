#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureTypes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One camera or the microphone. Which cameras exist follows Device (camera available, front
// camera present); the back camera has the flash and torch when Device says so, the front one
// neither. Both cameras support focus and exposure points of interest.
//
// The devices live from first use until Singletons::resetAll, so what a test sets on one (a lock
// that fails, an input that cannot be made) holds until then. Main thread only, like the
// capture framework's configuration.
class CaptureDevice {
public:
    // Posted with the camera as the object when the handset gains it or loses it.
    static constexpr const char* CaptureDeviceWasConnectedNotification = "CaptureDeviceWasConnectedNotification";
    static constexpr const char* CaptureDeviceWasDisconnectedNotification = "CaptureDeviceWasDisconnectedNotification";

    enum class HandsetCameras { None, Back, Both };
    // For tests and the simulator: the handset now has these cameras, as when one is plugged in or
    // out; each camera that came or went is posted.
    static void setHandsetCameras(HandsetCameras cameras);

    // The cameras that exist, back first; or the microphone.
    static std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(CaptureMediaType type);
    // The first of devicesWithMediaType, or none.
    static std::shared_ptr<CaptureDevice> defaultDeviceWithMediaType(CaptureMediaType type);

    CaptureMediaType mediaType() const { return mediaType_; }
    CaptureDevicePosition position() const { return position_; }
    std::string localizedName() const;
    // Whether the handset still has it: a camera that went away stays in the sessions that took
    // it, and they get no pictures from it until it comes back.
    bool isConnected() const;

    bool hasFlash() const;
    bool hasTorch() const;
    bool isFlashModeSupported(CaptureFlashMode mode) const;
    bool isTorchModeSupported(CaptureTorchMode mode) const;
    CaptureFlashMode flashMode() const { return flashMode_; }
    CaptureTorchMode torchMode() const { return torchMode_; }

    bool isFocusPointOfInterestSupported() const;
    bool isFocusModeSupported(CaptureFocusMode mode) const;
    bool isExposurePointOfInterestSupported() const;
    bool isExposureModeSupported(CaptureExposureMode mode) const;
    CaptureFocusMode focusMode() const { return focusMode_; }
    CaptureExposureMode exposureMode() const { return exposureMode_; }
    Point focusPointOfInterest() const { return focusPoint_; }
    Point exposurePointOfInterest() const { return exposurePoint_; }
    bool isAdjustingFocus() const { return false; }

    // Settings change only between a successful lock and unlock; outside one they are ignored,
    // as the handset's framework would refuse them.
    [[nodiscard]] bool lockForConfiguration(CaptureError* error);
    void unlockForConfiguration();
    bool isLockedForConfiguration() const { return locked_; }
    void setFlashMode(CaptureFlashMode mode);
    void setTorchMode(CaptureTorchMode mode);
    void setFocusMode(CaptureFocusMode mode);
    void setExposureMode(CaptureExposureMode mode);
    void setFocusPointOfInterest(Point point);
    void setExposurePointOfInterest(Point point);

    // For tests and the simulator: the next locks fail with this error, until cleared.
    void setLockFailure(std::optional<CaptureError> error) { lockFailure_ = std::move(error); }
    // For tests and the simulator: inputs on this device cannot be made, until cleared.
    void setInputFailure(std::optional<CaptureError> error) { inputFailure_ = std::move(error); }
    const std::optional<CaptureError>& inputFailure() const { return inputFailure_; }

    CaptureDevice(CaptureMediaType type, CaptureDevicePosition position);

private:
    bool isCamera() const { return mediaType_ == CaptureMediaType::Video; }

    const CaptureMediaType mediaType_;
    const CaptureDevicePosition position_;
    bool locked_ = false;
    CaptureFlashMode flashMode_ = CaptureFlashMode::Off;
    CaptureTorchMode torchMode_ = CaptureTorchMode::Off;
    CaptureFocusMode focusMode_ = CaptureFocusMode::ContinuousAutoFocus;
    CaptureExposureMode exposureMode_ = CaptureExposureMode::ContinuousAutoExposure;
    Point focusPoint_ { 0.5, 0.5 };
    Point exposurePoint_ { 0.5, 0.5 };
    std::optional<CaptureError> lockFailure_;
    std::optional<CaptureError> inputFailure_;
};

}
