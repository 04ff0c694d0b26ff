/*
 * Tests the device helper functions: aspect fitting of sizes and rects, the version check for
 * system 4 or later, facts read from the current Device description, and the default-camera-mode
 * setting. Tests that change the device use the HomeTest fixture, whose fresh home restores the
 * handset defaults. The pure aspect-fit tests use plain TEST.
 */
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

using platform::Device;
using platform::Rect;
using platform::Size;

// The fresh home puts the device back to the handset's defaults after each test.
using DeviceHelpers = HomeTest;

TEST(AspectFit, ReducesWidthFirstThenHeightAndNeverEnlarges)
{
    struct Case {
        double width, height, maximumWidth, maximumHeight;
        Size expected;
    };
    // For 3000x1000 into 400x400, the width drops to 400 and the height scales to 133.3. For
    // 1000x800 into 400x200, width first gives 400x320, which is still too tall, so the height
    // drops to 200 and the width to 250. 100x50 fits already and is left as is.
    const Case cases[] = {
        { 3000, 1000, 400, 400, { 400, 400.0 / 3.0 } },
        { 100, 50, 400, 400, { 100, 50 } },
        { 1000, 3000, 400, 400, { 400.0 / 3.0, 400 } },
        { 1000, 800, 400, 200, { 250, 200 } },
        { 2592, 1936, 427, 320, { 427, 1936.0 * 427 / 2592 } },
        { 400, 400, 320, 427, { 320, 320 } },
    };
    for (const auto& c : cases) {
        Size fitted = aspectFitSize(c.width, c.height, c.maximumWidth, c.maximumHeight);
        EXPECT_DOUBLE_EQ(fitted.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(fitted.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(AspectFit, RectIsCentredAtTheOriginIgnoringTheBoundsOrigin)
{
    // 200x100 fits 100x100 as 100x50, centred vertically at y 25. The bounds' own origin of 50,50
    // is ignored.
    EXPECT_EQ(aspectFitRect(200, 100, Rect(50, 50, 100, 100)), Rect(0, 25, 100, 50));
    // 20x40 already fits 60x60 and is not enlarged. It is centred at ((60-20)/2, (60-40)/2) = (20,
    // 10).
    EXPECT_EQ(aspectFitRect(20, 40, Rect(-5, 7, 60, 60)), Rect(20, 10, 20, 40));
}

TEST_F(DeviceHelpers, SystemVersionFourOrLater)
{
    struct Case {
        const char* version;
        bool expected;
    };
    // "4" and "10.2" pass while "3.1.3" fails. Empty and non-numeric strings give false.
    const Case cases[] = {
        { "3.1.3", false },
        { "4.0", true },
        { "4", true },
        { "4.1", true },
        { "10.2", true },
        { "3", false },
        { "", false },
        { "beta", false },
    };
    for (const auto& c : cases) {
        Device::current().setSystemVersion(c.version);
        EXPECT_EQ(isSystemVersion4OrLater(), c.expected) << c.version;
    }
}

TEST_F(DeviceHelpers, DeviceFactsComeFromTheDeviceDescription)
{
    // The handset default scale is 1.
    EXPECT_EQ(screenScale(), 1.0f);
    Device::current().setScreenScale(2.0);
    EXPECT_EQ(screenScale(), 2.0f);
    EXPECT_TRUE(deviceSupportsMultitasking());
    Device::current().setSupportsMultitasking(false);
    EXPECT_FALSE(deviceSupportsMultitasking());
    EXPECT_TRUE(isVideoCaptureAvailable());
    Device::current().setCameraAvailable(false);
    EXPECT_FALSE(isVideoCaptureAvailable());
}

TEST_F(DeviceHelpers, DefaultCameraModeNeedsVideoCaptureAndTheSetting)
{
    auto& defaults = platform::UserDefaults::standard();
    // With the setting absent, the mode is off.
    EXPECT_FALSE(isDefaultCameraMode());
    // The settings screen writes the flag as a 16-bit number.
    defaults.setObjectForKey(platform::Value::fromShort(1), VKSettingsKeys::ShowDefaultCamera);
    EXPECT_TRUE(isDefaultCameraMode());
    // With the setting on, turning video capture off makes the mode false.
    Device::current().setVideoCaptureAvailable(false);
    EXPECT_FALSE(isDefaultCameraMode());
}
