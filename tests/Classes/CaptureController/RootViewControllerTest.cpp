/*
 * Drives the camera screen through CameraScreenFixture. Each test launches the screen, taps
 * controls, posts capture-session runtime errors and changes which handset cameras exist. It then
 * checks the capture controller, the session, the flash menu, the saving badge and the photo
 * library. Steps run the main run loop for set times so that delayed work such as camera swaps,
 * session rebuilds and saves settles before each check. The CameraScreen helpers bundle repeated
 * sequences, and expectAPhotoWithTheBackCameraAlone is the shared ending of the tests where
 * cameras disappear.
 */
#include "CameraScreenFixture.h"

#include "Classes/CaptureController/FanrelButton.h"
#include "Classes/Model/VKBadgeView.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/CaptureVideoPreviewLayer.h"
#include "Platform/UI/Label.h"

#include <string>
#include <vector>

namespace {

namespace Key = VKSettingsKeys;
using Cameras = platform::CaptureDevice::HandsetCameras;

class CameraScreen : public CameraScreenFixture {
protected:
    void switchMode()
    {
        // The sender is null, as when the switch is called from code. The 0.5 s run lets the
        // switch finish, and the assertion requires that it left touches enabled.
        camera->switchCameraMode(nullptr);
        platform::RunLoop::main().runFor(0.5);
        ASSERT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    }

    // The swap button's tap, and the camera changed 0.1 s later.
    void tapSwapCamera()
    {
        // The point is in window coordinates, where this layout places the swap button.
        tap({ 276, 24 });
        platform::RunLoop::main().runFor(0.5);
        ASSERT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    }

    // The handset is left with its back camera: the preview shows its picture and the shutter
    // saves a photo.
    void expectAPhotoWithTheBackCameraAlone()
    {
        platform::AlertView::resetRecord();
        // Only the back camera remains, whatever the test removed before. The 2 s run lets the
        // capture react to it.
        platform::CaptureDevice::setHandsetCameras(Cameras::Back);
        platform::RunLoop::main().runFor(2.0);
        auto device = VKAVFoundationController::sharedAVController();
        ASSERT_TRUE(device->previewLayer());
        // The layer is refreshed first so that its contents reflect the current camera and not a
        // stale frame.
        device->previewLayer()->refresh();
        EXPECT_TRUE(device->previewLayer()->layer().contents()) << "the preview is dark";

        auto library = VKDataSource::sharedDataSource();
        tapShutter();
        // The wait stops on a saved photo or on an alert, for up to 60 s. Any alert then becomes a
        // failure carrying its text, instead of a silent timeout.
        ASSERT_TRUE(pelmo::test::runMainUntil(
            [&] {
                platform::RunLoop::main().runFor(0.01);
                return !library->getAll().empty() || !platform::AlertView::visibleAlerts().empty();
            },
            60.0));
        for (const auto& alert : platform::AlertView::visibleAlerts())
            ADD_FAILURE() << alert->title() << ": " << alert->message();
        // Background saves finish before the library is counted, so exactly one photo is expected.
        waitForSaves();
        EXPECT_EQ(library->getAll().size(), 1U);
    }

    std::vector<std::string> flashItems() const
    {
        std::vector<std::string> items;
        // The menu's labels are read in order, so the comparisons check order as well as content.
        for (const auto& label : camera->mFlashViewButton()->labels())
            items.push_back(label->text());
        return items;
    }
};

TEST_F(CameraScreen, TheShutterClosesAnOpenOptionStripAndStillShoots)
{
    launch();
    // The option button's tag is 1 while the strip is open and 0 once it has closed.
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
    // With the queue paused, both shots stay pending, so the badge must read 2.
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
    // Besides hiding at zero, the badge must be back at full alpha.
    EXPECT_EQ(badge->alpha(), 1.0);
    queue->pauseOperationQ();
    shoot();
    EXPECT_FALSE(badge->isHidden()) << "back with the next queued save";
}

TEST_F(CameraScreen, VideoModeWithTheOwnRecorderOffersOnlyOffAndOnAndKeepsAuto)
{
    // Setting 2 selects the third flash item, Auto.
    defaults().setIntegerForKey(2, Key::LEDFlashMode);
    launch();
    EXPECT_EQ(flashItems(), (std::vector<std::string> { "Off", "On", "Auto" }));
    EXPECT_EQ(camera->mFlashViewButton()->selectedItem(), 2);

    switchMode();
    EXPECT_EQ(camera->mCameraMode(), VKCameraModeVideo);
    EXPECT_EQ(flashItems(), (std::vector<std::string> { "Off", "On" }));
    // In video mode the menu falls back to Off, but the stored setting stays at 2, which is why
    // photo mode shows Auto again.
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
    // A runtime error must replace the capture controller with a new one and leave a running
    // session.
    device->mCaptureSession()->postRuntimeError({ platform::CaptureErrorDomain, 1, "lost" });
    EXPECT_NE(camera->mMediaCaptureController(), first);
    ASSERT_TRUE(device->mCaptureSession());
    EXPECT_TRUE(device->mCaptureSession()->isRunning());

    // With the quick roll open, the controller is gone. An error there must not build a new one,
    // and dismissing the browser must bring one back.
    camera->showQuickRoll(nullptr);
    ASSERT_FALSE(camera->mMediaCaptureController());
    // Orientation notifications stop with the capture, so the rebuild left no extra request
    // running.
    EXPECT_FALSE(handset.isGeneratingDeviceOrientationNotifications()) << "the rebuild left no request behind";
    device->mCaptureSession()->postRuntimeError({ platform::CaptureErrorDomain, 1, "lost" });
    EXPECT_FALSE(camera->mMediaCaptureController()) << "no capture made behind the browser";
    camera->dismissModalViewController(false);
    EXPECT_TRUE(camera->mMediaCaptureController());
    ASSERT_TRUE(device->mCaptureSession());
    EXPECT_TRUE(device->mCaptureSession()->isRunning());
}

// The session rebuilt while no camera was there has none of its own; the camera's return gives it one.
TEST_F(CameraScreen, ACameraBackAfterASessionErrorWithoutItTakesPhotosAgain)
{
    launch();
    // The error arrives while the handset has no camera at all, so the rebuilt session starts
    // without one.
    platform::CaptureDevice::setHandsetCameras(Cameras::None);
    VKAVFoundationController::sharedAVController()->mCaptureSession()->postRuntimeError(
        { platform::CaptureErrorDomain, -11819, "Media services were reset" });
    platform::RunLoop::main().runFor(1.0);
    expectAPhotoWithTheBackCameraAlone();
}

// The session holds the front camera, which does not come back with the back one.
TEST_F(CameraScreen, TheBackCameraReturningAfterTheFrontOneWentTakesPhotosAgain)
{
    // Both cameras are set before launch so that the swap has a front camera to go to.
    platform::CaptureDevice::setHandsetCameras(Cameras::Both);
    launch();
    tapSwapCamera();
    ASSERT_EQ(camera->mMediaCaptureController()->cameraPosition(), platform::CaptureDevicePosition::Front);
    // All cameras are removed while the front one is in use, then the swap is tapped again. The
    // helper then brings back only the back camera.
    platform::CaptureDevice::setHandsetCameras(Cameras::None);
    tapSwapCamera();
    expectAPhotoWithTheBackCameraAlone();
    EXPECT_EQ(camera->mMediaCaptureController()->cameraPosition(), platform::CaptureDevicePosition::Back);
}

// The front camera in use is unplugged while the back one stays.
TEST_F(CameraScreen, TheFrontCameraGoingWhileInUseLeavesTheBackOneTakingPhotos)
{
    // The swap makes the front camera current. The helper then removes the front camera while the
    // back one stays.
    platform::CaptureDevice::setHandsetCameras(Cameras::Both);
    launch();
    tapSwapCamera();
    ASSERT_EQ(camera->mMediaCaptureController()->cameraPosition(), platform::CaptureDevicePosition::Front);
    expectAPhotoWithTheBackCameraAlone();
}

}
