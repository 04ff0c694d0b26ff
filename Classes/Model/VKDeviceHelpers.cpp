/*
 * Answers device questions by asking the platform's current device and the standard settings each
 * time it is called, and does the aspect-fit arithmetic. Nothing is cached, so a changed setting
 * shows at the next call.
 */
#include "Classes/Model/VKDeviceHelpers.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"

#include <cctype>
#include <string>

namespace {

// The leading digits as a number, 0 when there are none, as the handset's string-to-integer does.
int leadingInteger(const std::string& text)
{
    // Digits are read until the first non-digit: "10" gives 1, then 10, and "" or a leading space
    // or sign gives 0.
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

}

float screenScale()
{
    return static_cast<float>(platform::Device::current().screenScale());
}

bool deviceSupportsMultitasking()
{
    return platform::Device::current().supportsMultitasking();
}

bool isSystemVersion4OrLater()
{
    std::string version = platform::Device::current().systemVersion();
    // Without a ".", find gives npos, which as a length takes the whole string. "4.2" gives 4,
    // "10" gives 10 and "3.1.3" gives 3, so only the last one is false.
    return leadingInteger(version.substr(0, version.find('.'))) > 3;
}

bool isVideoCaptureAvailable()
{
    const auto& device = platform::Device::current();
    return device.isCameraAvailable() && device.isVideoCaptureAvailable();
}

bool isDefaultCameraMode()
{
    // The setting is read only when video capture is available.
    return isVideoCaptureAvailable()
        && platform::UserDefaults::standard().boolForKey(VKSettingsKeys::ShowDefaultCamera);
}

platform::Size aspectFitSize(double width, double height, double maximumWidth, double maximumHeight)
{
    // For 600x1200 in 400x400, the width step gives 400x800 and the height step then gives
    // 200x400. For 800x600 only the width step acts, giving 400x300.
    if (width > maximumWidth) {
        height = height * maximumWidth / width;
        width = maximumWidth;
    }
    if (height > maximumHeight) {
        width = width * maximumHeight / height;
        height = maximumHeight;
    }
    return { width, height };
}

platform::Rect aspectFitRect(double width, double height, const platform::Rect& bounds)
{
    platform::Size fitted = aspectFitSize(width, height, bounds.size.width, bounds.size.height);
    // The fitted 200x400 in 400x400 bounds starts at x 100, y 0.
    return { (bounds.size.width - fitted.width) / 2.0, (bounds.size.height - fitted.height) / 2.0, fitted.width,
        fitted.height };
}
