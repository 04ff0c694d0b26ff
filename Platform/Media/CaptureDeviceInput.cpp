/*
 * Makes a session input from a device. A null device, or one told to refuse inputs, gives no input
 * and fills `error` when it is given; otherwise the input gets one port of the device's media
 * type, and a camera's port also gets a clean aperture.
 */
#include "Platform/Media/CaptureDeviceInput.h"

#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"

namespace platform {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::deviceInputWithDevice(
    const std::shared_ptr<CaptureDevice>& device, CaptureError* error)
{
    if (!device) {
        if (error)
            *error = { CaptureErrorDomain, -11814, "Cannot Record" };
        return nullptr;
    }
    if (const auto& failure = device->inputFailure()) {
        if (error)
            *error = *failure;
        return nullptr;
    }
    CaptureInputPort port { device->mediaType(), std::nullopt };
    if (device->mediaType() == CaptureMediaType::Video) {
        const Size frame = CameraFeed::shared().frameSize();
        // Width and height are swapped, so a 480 by 640 portrait frame gives a 640 by 480
        // aperture.
        port.cleanAperture = Rect { { 0, 0 }, { frame.height, frame.width } };
    }
    return std::make_shared<CaptureDeviceInput>(device, std::vector { port });
}

CaptureDeviceInput::CaptureDeviceInput(std::shared_ptr<CaptureDevice> device, std::vector<CaptureInputPort> ports)
    : device_(std::move(device))
    , ports_(std::move(ports))
{
}

}
