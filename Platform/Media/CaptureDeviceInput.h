#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureTypes.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class CaptureDevice;

// A stream that an input offers a session, with the format of what it carries.
struct CaptureInputPort {
    CaptureMediaType mediaType = CaptureMediaType::Video;
    // Of a video port: the part of the sensor's picture that is used, origin top left. The
    // sensor lies on its side, so this is the upright frame turned: landscape for a portrait frame.
    std::optional<Rect> cleanAperture;
};

// A device made into a session's input.
class CaptureDeviceInput {
public:
    // Empty, with `error` filled, when the device refuses (CaptureDevice::setInputFailure).
    static std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(
        const std::shared_ptr<CaptureDevice>& device, CaptureError* error);

    const std::shared_ptr<CaptureDevice>& device() const { return device_; }
    const std::vector<CaptureInputPort>& ports() const { return ports_; }

    CaptureDeviceInput(std::shared_ptr<CaptureDevice> device, std::vector<CaptureInputPort> ports);

private:
    std::shared_ptr<CaptureDevice> device_;
    std::vector<CaptureInputPort> ports_;
};

}
