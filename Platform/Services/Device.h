#pragma once

#include "Platform/Graphics/Geometry.h"

#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// The handset's physical orientations, in its numbering.
enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

// Posted by Device::setOrientation, with the device as the object, when the orientation changes
// while someone asked for these notifications.
inline constexpr std::string_view DeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

// The facts about the handset that the application asks for: its screen, system version and
// hardware. They start at the handset's defaults; tests and the simulator change them, and
// Singletons::resetAll puts them back. Safe to read from any thread.
class Device {
public:
    static Device& current();

    double screenScale() const;
    void setScreenScale(double scale);
    // In points.
    Size screenSize() const;
    std::string systemVersion() const;
    void setSystemVersion(std::string version);
    bool supportsMultitasking() const;
    void setSupportsMultitasking(bool supported);
    bool isCameraAvailable() const;
    void setCameraAvailable(bool available);
    bool isVideoCaptureAvailable() const;
    void setVideoCaptureAvailable(bool available);
    bool hasFlash() const;
    void setHasFlash(bool present);
    bool hasTorch() const;
    void setHasTorch(bool present);
    bool hasFrontCamera() const;
    void setHasFrontCamera(bool present);
    DeviceOrientation orientation() const;
    // Posts DeviceOrientationDidChangeNotification on the calling thread when the orientation
    // changes and notifications are being generated.
    void setOrientation(DeviceOrientation orientation);
    // Counted: notifications are posted while more calls began than ended.
    void beginGeneratingDeviceOrientationNotifications();
    void endGeneratingDeviceOrientationNotifications();
    bool isGeneratingDeviceOrientationNotifications() const;

    // Back to the handset's defaults.
    void reset();

private:
    struct Facts {
        double screenScale = 1.0;
        Size screenSize { 320.0, 480.0 };
        std::string systemVersion = "4.1";
        bool supportsMultitasking = true;
        bool cameraAvailable = true;
        bool videoCaptureAvailable = true;
        bool flash = true;
        bool torch = true;
        bool frontCamera = true;
        DeviceOrientation orientation = DeviceOrientation::Portrait;
        int orientationNotificationRequests = 0;
    };

    template <typename T> T read(T Facts::*field) const;
    template <typename T> void write(T Facts::*field, T value);

    mutable std::mutex mutex_;
    Facts facts_;
};

}
