#pragma once

#include "Classes/CaptureController/Common/MediaCaptureInfo.h"
#include "Classes/CaptureController/Common/VKCaptureState.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/CaptureTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class MediaCaptureCallBackDelegate;

namespace platform {
class CaptureDeviceInput;
class CaptureVideoPreviewLayer;
class View;
}

// What a capture controller asks of the device that reaches the camera. The optional operations
// have defaults that behave as a device that does not answer them: nothing happens, and the
// answers are NO, none, and the back camera.
class MediaCaptureDeviceProtocol {
public:
    virtual ~MediaCaptureDeviceProtocol() = default;

    // Attaches the camera to the view, prepared for stills (kUTTypeImage) or movies (kUTTypeMovie).
    virtual void createImagePickerWithViewType(const std::shared_ptr<platform::View>& view, std::string_view mediaType)
        = 0;
    // `info` only with VKCaptureStateStartVideo (the start-video dictionary); null otherwise.
    virtual void captureMediaWithStateInfo(VKCaptureState state, const MediaCaptureInfo* info) = 0;
    virtual void tearDown() = 0;
    virtual void zoomMedia(const platform::AffineTransform& transform) = 0;
    virtual std::shared_ptr<MediaCaptureCallBackDelegate> mMediaDelegate() const = 0;
    virtual void setMMediaDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate) = 0;

    virtual void createVideoRecorderController() { }
    virtual void removeVideoRecorderController() { }
    virtual void startRunning() { }
    virtual void stopRunning() { }
    virtual std::optional<platform::Image> firstFrameImage() { return std::nullopt; }
    virtual bool isAdjustingFocus() { return false; }
    virtual void tapToFocus() { }
    virtual bool isTapToFocusSupported() { return false; }
    virtual void updateVideoRecordTimerForDefaultCamera(std::uint32_t /*seconds*/) { }
    virtual void didReceiveAudioSessionInterruptionBegin() { }
    virtual void didReceiveAudioSessionInterruptionEnd() { }
    // Whether the camera was switched.
    virtual bool cameraToggle() { return false; }
    virtual bool hasFlash() { return false; }
    virtual void setFlashMode(platform::CaptureFlashMode /*mode*/) { }
    virtual bool hasTorch() { return false; }
    virtual void setTorchMode(platform::CaptureTorchMode /*mode*/) { }
    virtual platform::CaptureDevicePosition cameraPosition() { return platform::CaptureDevicePosition::Back; }
    virtual bool hasMultipleCameras() { return false; }
    virtual std::shared_ptr<platform::CaptureDeviceInput> videoInput() { return nullptr; }
    virtual std::shared_ptr<platform::CaptureVideoPreviewLayer> previewLayer() { return nullptr; }
    // `point` in the camera's unit square.
    virtual void focusAtPoint(platform::Point /*point*/) { }
    virtual void exposureAtPoint(platform::Point /*point*/) { }
    virtual void setFocusMode(platform::CaptureFocusMode /*mode*/) { }
};
