/*
 * Models the handset's capture devices as one shared back camera, front camera and microphone,
 * reading which cameras exist from Device::current on each call. devicesWithMediaType is the
 * single source of presence, so isConnected and the default device follow any change made by
 * setHandsetCameras. setHandsetCameras also posts a disconnect or connect notification for each
 * camera that left or appeared. Setters take effect only between lockForConfiguration and
 * unlockForConfiguration, and only for supported values. Otherwise they are ignored without error.
 */
#include "Platform/Media/CaptureDevice.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Services/Device.h"

#include <algorithm>

namespace platform {

namespace {

struct Devices {
    // Lists built from one Devices instance hold these same objects, which lets isConnected and
    // setHandsetCameras compare pointers.
    std::shared_ptr<CaptureDevice> back = std::make_shared<CaptureDevice>(
        CaptureMediaType::Video, CaptureDevicePosition::Back);
    std::shared_ptr<CaptureDevice> front = std::make_shared<CaptureDevice>(
        CaptureMediaType::Video, CaptureDevicePosition::Front);
    std::shared_ptr<CaptureDevice> microphone = std::make_shared<CaptureDevice>(
        CaptureMediaType::Audio, CaptureDevicePosition::Unspecified);
};

std::shared_ptr<Devices> devices()
{
    static Singleton<Devices> instance;
    return instance.get([] { return std::make_shared<Devices>(); });
}

}

CaptureDevice::CaptureDevice(CaptureMediaType type, CaptureDevicePosition position)
    : mediaType_(type)
    , position_(position)
{
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devicesWithMediaType(CaptureMediaType type)
{
    auto all = devices();
    // The microphone is listed whatever the camera settings are.
    if (type == CaptureMediaType::Audio)
        return { all->microphone };
    const Device& facts = Device::current();
    if (!facts.isCameraAvailable())
        return {};
    // The back camera comes first, so defaultDeviceWithMediaType picks it when both exist.
    if (!facts.hasFrontCamera())
        return { all->back };
    return { all->back, all->front };
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithMediaType(CaptureMediaType type)
{
    auto list = devicesWithMediaType(type);
    return list.empty() ? nullptr : list.front();
}

void CaptureDevice::setHandsetCameras(HandsetCameras cameras)
{
    // Taken before the facts change, so the comparison below sees each camera's old presence.
    const auto before = devicesWithMediaType(CaptureMediaType::Video);
    Device& facts = Device::current();
    facts.setCameraAvailable(cameras != HandsetCameras::None);
    facts.setHasFrontCamera(cameras == HandsetCameras::Both);
    const auto after = devicesWithMediaType(CaptureMediaType::Video);

    // Posts for each device in the first list that is absent from the second; calling it both ways
    // gives disconnects, then connects. E.g. going from Both to back only posts one disconnect,
    // for the front camera.
    auto postEachMissingFrom = [](const auto& devices, const auto& others, const char* name) {
        for (const auto& device : devices) {
            if (std::find(others.begin(), others.end(), device) == others.end())
                NotificationCenter::defaultCenter().post(name, device.get());
        }
    };
    postEachMissingFrom(before, after, CaptureDeviceWasDisconnectedNotification);
    postEachMissingFrom(after, before, CaptureDeviceWasConnectedNotification);
}

bool CaptureDevice::isConnected() const
{
    const auto present = devicesWithMediaType(mediaType_);
    return std::any_of(present.begin(), present.end(), [this](const auto& device) { return device.get() == this; });
}

std::string CaptureDevice::localizedName() const
{
    if (!isCamera())
        return "Microphone";
    return position_ == CaptureDevicePosition::Front ? "Front Camera" : "Back Camera";
}

bool CaptureDevice::hasFlash() const
{
    // Only the back camera reports a flash, and only when the device facts allow one.
    return position_ == CaptureDevicePosition::Back && Device::current().hasFlash();
}

bool CaptureDevice::hasTorch() const
{
    return position_ == CaptureDevicePosition::Back && Device::current().hasTorch();
}

bool CaptureDevice::isFlashModeSupported(CaptureFlashMode mode) const
{
    // Off depends only on isCamera; any other mode needs hasFlash, which only the back camera can
    // have.
    return mode == CaptureFlashMode::Off ? isCamera() : hasFlash();
}

bool CaptureDevice::isTorchModeSupported(CaptureTorchMode mode) const
{
    return mode == CaptureTorchMode::Off ? isCamera() : hasTorch();
}

bool CaptureDevice::isFocusPointOfInterestSupported() const
{
    return isCamera();
}

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode /*mode*/) const
{
    return isCamera();
}

bool CaptureDevice::isExposurePointOfInterestSupported() const
{
    return isCamera();
}

bool CaptureDevice::isExposureModeSupported(CaptureExposureMode /*mode*/) const
{
    return isCamera();
}

bool CaptureDevice::lockForConfiguration(CaptureError* error)
{
    // While lockFailure_ holds an error, locking fails, that error is copied out when error is
    // non-null, and locked_ keeps its value.
    if (lockFailure_) {
        if (error)
            *error = *lockFailure_;
        return false;
    }
    locked_ = true;
    return true;
}

void CaptureDevice::unlockForConfiguration()
{
    locked_ = false;
}

void CaptureDevice::setFlashMode(CaptureFlashMode mode)
{
    // Ignored unless locked and supported; the old mode stays, and no error is reported.
    if (locked_ && isFlashModeSupported(mode))
        flashMode_ = mode;
}

void CaptureDevice::setTorchMode(CaptureTorchMode mode)
{
    if (locked_ && isTorchModeSupported(mode))
        torchMode_ = mode;
}

void CaptureDevice::setFocusMode(CaptureFocusMode mode)
{
    if (locked_ && isFocusModeSupported(mode))
        focusMode_ = mode;
}

void CaptureDevice::setExposureMode(CaptureExposureMode mode)
{
    if (locked_ && isExposureModeSupported(mode))
        exposureMode_ = mode;
}

void CaptureDevice::setFocusPointOfInterest(Point point)
{
    // Same rule as the mode setters: an unlocked or unsupported call leaves the point unchanged.
    if (locked_ && isFocusPointOfInterestSupported())
        focusPoint_ = point;
}

void CaptureDevice::setExposurePointOfInterest(Point point)
{
    if (locked_ && isExposurePointOfInterestSupported())
        exposurePoint_ = point;
}

}
