/*
 * Holds the handset facts in one Facts struct behind a mutex. read and write take a pointer to a
 * field, so each accessor is one locked copy in or out. setScreenScale replaces a non-positive
 * scale, and setOrientation decides under the lock whether to post, then posts after releasing it.
 * Orientation notifications are counted through orientationNotificationRequests.
 */
#include "Platform/Services/Device.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Singleton.h"

namespace platform {

Device& Device::current()
{
    static Singleton<Device> instance;
    return instance.reference([] { return std::make_shared<Device>(); });
}

// Returns by value, so a string comes out as a copy taken under the lock and stays valid after it.
template <typename T> T Device::read(T Facts::*field) const
{
    std::lock_guard lock(mutex_);
    return facts_.*field;
}

template <typename T> void Device::write(T Facts::*field, T value)
{
    std::lock_guard lock(mutex_);
    facts_.*field = std::move(value);
}

double Device::screenScale() const
{
    return read(&Facts::screenScale);
}
void Device::setScreenScale(double scale)
{
    // A zero or negative scale becomes 1.0.
    write(&Facts::screenScale, scale > 0.0 ? scale : 1.0);
}
Size Device::screenSize() const
{
    return read(&Facts::screenSize);
}
std::string Device::systemVersion() const
{
    return read(&Facts::systemVersion);
}
void Device::setSystemVersion(std::string version)
{
    write(&Facts::systemVersion, std::move(version));
}
bool Device::supportsMultitasking() const
{
    return read(&Facts::supportsMultitasking);
}
void Device::setSupportsMultitasking(bool supported)
{
    write(&Facts::supportsMultitasking, supported);
}
bool Device::isCameraAvailable() const
{
    return read(&Facts::cameraAvailable);
}
void Device::setCameraAvailable(bool available)
{
    write(&Facts::cameraAvailable, available);
}
bool Device::isVideoCaptureAvailable() const
{
    return read(&Facts::videoCaptureAvailable);
}
void Device::setVideoCaptureAvailable(bool available)
{
    write(&Facts::videoCaptureAvailable, available);
}
bool Device::hasFlash() const
{
    return read(&Facts::flash);
}
void Device::setHasFlash(bool present)
{
    write(&Facts::flash, present);
}
bool Device::hasTorch() const
{
    return read(&Facts::torch);
}
void Device::setHasTorch(bool present)
{
    write(&Facts::torch, present);
}
bool Device::hasFrontCamera() const
{
    return read(&Facts::frontCamera);
}
void Device::setHasFrontCamera(bool present)
{
    write(&Facts::frontCamera, present);
}

void Device::reset()
{
    std::lock_guard lock(mutex_);
    // Also clears the orientation request count and puts the orientation back to Portrait, posting
    // nothing.
    facts_ = Facts {};
}

DeviceOrientation Device::orientation() const
{
    return read(&Facts::orientation);
}
void Device::setOrientation(DeviceOrientation orientation)
{
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        // Setting the same orientation again posts nothing, nor does a change while no one has
        // begun notifications.
        post = facts_.orientation != orientation && facts_.orientationNotificationRequests > 0;
        facts_.orientation = orientation;
    }
    // Posting outside the lock lets observers read the device in their handler without deadlocking
    // on the mutex.
    if (post)
        NotificationCenter::defaultCenter().post(DeviceOrientationDidChangeNotification, this);
}

void Device::beginGeneratingDeviceOrientationNotifications()
{
    std::lock_guard lock(mutex_);
    ++facts_.orientationNotificationRequests;
}

void Device::endGeneratingDeviceOrientationNotifications()
{
    std::lock_guard lock(mutex_);
    // An extra end is ignored, so the count never goes below zero and one later begin turns
    // notifications back on.
    if (facts_.orientationNotificationRequests > 0)
        --facts_.orientationNotificationRequests;
}

bool Device::isGeneratingDeviceOrientationNotifications() const
{
    return read(&Facts::orientationNotificationRequests) > 0;
}

}
