#include "CameraScreenFixture.h"

#include "Classes/CaptureController/FanrelButton.h"
#include "Classes/Model/VKBadgeView.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

#include <string>
#include <vector>

namespace {

namespace Key = VKSettingsKeys;

class CameraScreen : public CameraScreenFixture {
protected:
    void switchMode()
    {
        camera->switchCameraMode(nullptr);
        platform::RunLoop::main().runFor(0.5);
        ASSERT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    }

    std::vector<std::string> flashItems() const
    {
        std::vector<std::string> items;
        for (const auto& label : camera->mFlashViewButton()->labels())
            items.push_back(label->text());
        return items;
    }
};

TEST_F(CameraScreen, TheShutterClosesAnOpenOptionStripAndStillShoots)
{
    launch();
    camera->showFeatures(camera->mOptionButton().get());
    ASSERT_EQ(camera->mOptionButton()->tag(), 1);
    ASSERT_TRUE(overlay()->mOptionMenu());
    shoot();
    EXPECT_EQ(camera->mOptionButton()->tag(), 0);
    EXPECT_FALSE(overlay()->mOptionMenu());
    waitForSaves();
    EXPECT_EQ(VKDataSource::sharedDataSource()->getAll().size(), 1U);
}

TEST_F(CameraScreen, TheBadgeShowsThePendingCountAndHidesAtZero)
{
    launch();
    auto queue = VKBGOperations::sharedPhotoOperations();
    queue->pauseOperationQ();
    const auto& badge = camera->mBGSavingBadge();
    EXPECT_TRUE(badge->isHidden());
    shoot();
    shoot();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->mBadgeNumber(), 2);
    queue->resumeOperationQ();
    waitForSaves();
    platform::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->alpha(), 1.0);
    queue->pauseOperationQ();
    shoot();
    EXPECT_FALSE(badge->isHidden()) << "back with the next queued save";
}

TEST_F(CameraScreen, VideoModeWithTheOwnRecorderOffersOnlyOffAndOnAndKeepsAuto)
{
    defaults().setIntegerForKey(2, Key::LEDFlashMode);
    launch();
    EXPECT_EQ(flashItems(), (std::vector<std::string> { "Off", "On", "Auto" }));
    EXPECT_EQ(camera->mFlashViewButton()->selectedItem(), 2);

    switchMode();
    EXPECT_EQ(camera->mCameraMode(), VKCameraModeVideo);
    EXPECT_EQ(flashItems(), (std::vector<std::string> { "Off", "On" }));
    EXPECT_EQ(camera->mFlashViewButton()->selectedItem(), 0);
    EXPECT_EQ(defaults().integerForKey(Key::LEDFlashMode), 2);

    switchMode();
    EXPECT_EQ(camera->mCameraMode(), VKCameraModePhoto);
    EXPECT_EQ(flashItems(), (std::vector<std::string> { "Off", "On", "Auto" }));
    EXPECT_EQ(camera->mFlashViewButton()->selectedItem(), 2);
}

TEST_F(CameraScreen, ASessionErrorRebuildsTheCaptureOnlyWhileTheScreenIsInView)
{
    launch();
    auto& handset = platform::Device::current();
    EXPECT_TRUE(handset.isGeneratingDeviceOrientationNotifications()) << "the overlay turns with the handset";
    auto device = VKAVFoundationController::sharedAVController();
    const auto first = camera->mMediaCaptureController();
    device->mCaptureSession()->postRuntimeError({ platform::CaptureErrorDomain, 1, "lost" });
    EXPECT_NE(camera->mMediaCaptureController(), first);
    ASSERT_TRUE(device->mCaptureSession());
    EXPECT_TRUE(device->mCaptureSession()->isRunning());

    camera->showQuickRoll(nullptr);
    ASSERT_FALSE(camera->mMediaCaptureController());
    EXPECT_FALSE(handset.isGeneratingDeviceOrientationNotifications()) << "the rebuild left no request behind";
    device->mCaptureSession()->postRuntimeError({ platform::CaptureErrorDomain, 1, "lost" });
    EXPECT_FALSE(camera->mMediaCaptureController()) << "no capture made behind the browser";
    camera->dismissModalViewController(false);
    EXPECT_TRUE(camera->mMediaCaptureController());
    ASSERT_TRUE(device->mCaptureSession());
    EXPECT_TRUE(device->mCaptureSession()->isRunning());
}

}
