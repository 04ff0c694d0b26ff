/*
 * Checks that orientation changes are posted only while generation is switched on, with begin and
 * end calls counted. The fixture observes for its whole life through the token and records the
 * orientation current when each notification arrives.
 */
#include "Platform/Services/Device.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Support/TestHome.h"

#include <vector>

using namespace platform;

namespace {

class DeviceTest : public HomeTest {
protected:
    std::vector<DeviceOrientation> heard;
    NotificationToken token = NotificationCenter::defaultCenter().addObserver(DeviceOrientationDidChangeNotification,
        nullptr, [this](const Notification&) { heard.push_back(Device::current().orientation()); });
};

TEST_F(DeviceTest, OrientationChangesArePostedOnlyWhileSomeoneAsksForThem)
{
    Device& device = Device::current();
    device.setOrientation(DeviceOrientation::LandscapeLeft);
    device.beginGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    device.setOrientation(DeviceOrientation::LandscapeRight);
    // Setting the same orientation twice posts only once.
    device.setOrientation(DeviceOrientation::LandscapeRight);
    device.endGeneratingDeviceOrientationNotifications();
    // One end leaves one begin outstanding, so FaceUp is still posted.
    device.setOrientation(DeviceOrientation::FaceUp);
    device.endGeneratingDeviceOrientationNotifications();
    // An end beyond the begins does no harm, and Portrait is then not posted.
    device.endGeneratingDeviceOrientationNotifications();
    device.setOrientation(DeviceOrientation::Portrait);

    EXPECT_EQ(heard, (std::vector { DeviceOrientation::LandscapeRight, DeviceOrientation::FaceUp }));
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
}

}
