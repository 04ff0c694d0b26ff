/*
 * Runs whole photo captures on the camera screen fixture and checks what reaches the media store
 * and the Photos folders. The tests cover a plain shot's three files, a zoomed crop with a date
 * stamp, bursts and their limits, and the saving screen under ten pending saves. They also cover
 * backgrounding during a burst, a failed capture and tap-to-focus. Each test writes its settings
 * to the defaults before launch(), then reads results back through VKDataSource ids and
 * photoFolder. Timed steps use the main run loop, and waitForSaves lets background writes finish
 * before files or rows are counted.
 */
#include "CameraScreenFixture.h"

#include "Classes/Model/VKBadgeView.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/QuickRoll/QuickRollViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/CaptureStillImageOutput.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"

#include <string>
#include <utility>
#include <vector>

namespace {

namespace Key = VKSettingsKeys;

std::filesystem::path photoFolder(VKDataSource::MediaID mediaId)
{
    // The path is the documents directory, then Photos, then the media id as a decimal number.
    return platform::Paths::documentsDirectory() / "Photos" / std::to_string(mediaId);
}

class PhotoCapture : public CameraScreenFixture { };

TEST_F(PhotoCapture, ASingleShotLandsAsARowAndThreeFilesWithTheCamerasBytes)
{
    launch();
    shoot();
    waitForSaves();

    const auto ids = VKDataSource::sharedDataSource()->getAll();
    ASSERT_EQ(ids.size(), 1U);
    const auto folder = photoFolder(ids.front());
    // original.jpg must equal the fixture's frame file byte for byte, so an unzoomed, unstamped
    // shot keeps the camera's own JPEG.
    EXPECT_EQ(platform::FileManager::readFile(folder / "original.jpg"), platform::FileManager::readFile(framePath()));
    EXPECT_TRUE(platform::FileManager::fileExists(folder / "medium.jpg"));
    EXPECT_TRUE(platform::FileManager::fileExists(folder / "thumbnail.raw"));
    // The badge counted the save and went away with it.
    EXPECT_EQ(camera->mBGSavingBadge()->mBadgeNumber(), 0);
    // The controls come back for the next shot, the zoom slider with them.
    EXPECT_FALSE(overlay()->mZoomSlider()->isHidden());
    // The slider must be usable as well as visible.
    EXPECT_TRUE(overlay()->mZoomSlider()->isEnabled());
}

// Where pixels of mostly blue lie in the picture.
std::pair<platform::Point, platform::Point> blueExtent(const platform::Image& image)
{
    // low starts beyond any pixel and high starts at -1, so high.x stays -1 when no blue pixel is
    // found.
    platform::Point low { 1e9, 1e9 };
    platform::Point high { -1, -1 };
    const auto& pixels = image.pixels();
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const auto* p = pixels.row(y) + 4 * x;
            // The test is strong blue with low red and green. It matches the blue date colour set
            // below and not the grey or green of the frame.
            if (p[2] > 150 && p[0] < 100 && p[1] < 100) {
                low = { std::min(low.x, double(x)), std::min(low.y, double(y)) };
                high = { std::max(high.x, double(x)), std::max(high.y, double(y)) };
            }
        }
    }
    return { low, high };
}

TEST_F(PhotoCapture, ZoomTwoSavesTheCentreHalfWithTheDateInTheTopRightCorner)
{
    defaults().setBoolForKey(true, Key::ToggleDate);
    // The colour is stored as a dictionary of float components, here pure blue.
    defaults().setObjectForKey(
        platform::Value(platform::Dictionary { { std::string(Key::DateRed), platform::Value(0.0F) },
            { std::string(Key::DateGreen), platform::Value(0.0F) },
            { std::string(Key::DateBlue), platform::Value(1.0F) } }),
        Key::DateColor);
    launch();
    auto slider = overlay()->mZoomSlider();
    // Setting the value alone sends nothing. Sending ValueChanged runs the slider's action as a
    // drag would.
    slider->setValue(2.0F);
    slider->sendActionsForControlEvents(platform::ControlEvents::ValueChanged);
    shoot();
    waitForSaves();

    const auto ids = VKDataSource::sharedDataSource()->getAll();
    ASSERT_EQ(ids.size(), 1U);
    const auto saved = platform::Image::fromFile(photoFolder(ids.front()) / "original.jpg");
    ASSERT_TRUE(saved);
    // Zoom 2 halves each side of the frame.
    ASSERT_EQ(saved->pixelWidth(), frameWidth / 2);
    ASSERT_EQ(saved->pixelHeight(), frameHeight / 2);
    // Only the grey centre is left: no green from the frame's border at the crop's corners.
    for (auto [x, y] :
        { std::pair { 2, 2 }, { 2, frameHeight / 2 - 3 }, { frameWidth / 2 - 3, frameHeight / 2 - 3 } }) {
        // Each sample lies two or three pixels inside a corner of the crop, so any border green
        // left in the crop would show there.
        const auto* p = saved->pixels().row(y) + 4 * x;
        EXPECT_NEAR(p[1], 128, 12) << x << "," << y;
        EXPECT_NEAR(p[0], 128, 12) << x << "," << y;
    }
    // The stamp: 100 / 1936 of the width at zoom 2 is a font of about 12 points.
    const auto [low, high] = blueExtent(*saved);
    ASSERT_GE(high.x, 0) << "no date stamp";
    // The stamp must sit in the right half and end more than 10 pixels from the right edge. Its
    // top must lie between 8 and 50 pixels down.
    EXPECT_GT(low.x, frameWidth / 4.0);
    EXPECT_LT(high.x, frameWidth / 2.0 - 10);
    EXPECT_GT(low.y, 8);
    EXPECT_LT(high.y, 50);
}

TEST_F(PhotoCapture, ABurstOfFiveTakesFivePhotosOneSecondApartAndOpensTheReview)
{
    defaults().setBoolForKey(true, Key::BurstModeState);
    defaults().setIntegerForKey(5, Key::BurstModeLimit);
    launch();
    auto store = VKDataSource::sharedDataSource();
    tapShutter();
    // The first shot is awaited before the timed loop starts, so that each later check is measured
    // from a shot.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return store->getAll().size() == 1; }));
    for (std::size_t shots = 2; shots <= 5; ++shots) {
        // Nothing arrives after 0.9 s, and the next shot follows within the next 0.1 s. This pins
        // the spacing at one second.
        platform::RunLoop::main().runFor(0.9);
        EXPECT_EQ(store->getAll().size(), shots - 1) << "a shot came early";
        platform::RunLoop::main().runFor(0.1);
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return store->getAll().size() == shots; }));
    }
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(camera->modalViewController());
    ASSERT_TRUE(navigation);
    auto review = std::dynamic_pointer_cast<QuickRollViewController>(navigation->topViewController());
    ASSERT_TRUE(review);
    // The review is expected in display mode 0.
    EXPECT_EQ(review->mDisplayMode(), 0);
    EXPECT_EQ(review->processedMediaIds().size(), 5U);
    // Burst photos wait in the review, unsaved.
    EXPECT_EQ(store->getUnsavedMedias().size(), 5U);
}

// A limit outside the settings' 3 to 15 (an older version's file, an edit) takes the default five.
class BurstLimit : public CameraScreenFixture, public testing::WithParamInterface<std::pair<int, std::size_t>> { };

TEST_P(BurstLimit, OutsideTheOfferedRangeTheBurstStillEnds)
{
    // Each parameter pairs a stored limit with the number of photos expected, which is five in
    // every case.
    const auto [limit, photos] = GetParam();
    defaults().setBoolForKey(true, Key::BurstModeState);
    defaults().setIntegerForKey(limit, Key::BurstModeLimit);
    launch();
    tapShutter();
    // Fifteen shots, each decoded on the capture thread: a long watchdog on a busy machine.
    ASSERT_TRUE(pelmo::test::runMainUntil(
        [&] {
            platform::RunLoop::main().runFor(1.0);
            // The loop waits until the review opens, which marks the end of the burst.
            return camera->modalViewController() != nullptr;
        },
        120.0));
    EXPECT_EQ(VKDataSource::sharedDataSource()->getAll().size(), photos);
}

INSTANTIATE_TEST_SUITE_P(PhotoCapture, BurstLimit,
    testing::Values(std::pair { -2, std::size_t { 5 } }, std::pair { 0, std::size_t { 5 } },
        std::pair { 40, std::size_t { 5 } },
        // The smallest 16-bit number, which one more count down would wrap to the largest.
        std::pair { -32768, std::size_t { 5 } }));

TEST_F(PhotoCapture, TenPendingSavesRaiseTheSavingScreenWhichLeavesAtSeven)
{
    launch();
    auto queue = VKBGOperations::sharedPhotoOperations();
    queue->pauseOperationQ();
    for (int shot = 1; shot <= 10; ++shot) {
        shoot();
        // The saving view stays hidden for shots 1 to 9 and appears with the tenth pending save.
        EXPECT_EQ(overlay()->mBGSavingView()->isHidden(), shot < 10) << "after shot " << shot;
    }
    EXPECT_EQ(overlay()->mBGSavingProgressLabel()->text(), "Saving 10 of 10");

    // Heard after the overlay has heard each completion.
    std::vector<std::pair<int, double>> seen;
    // The observer is kept in token for the rest of the test. Each notification records the
    // pending count and the saving view's alpha at that moment.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        BGUpdateBadgeUINotification, nullptr, [&](const platform::Notification&) {
            seen.emplace_back(VKBGOperations::pendingBackgroundSaveCount(), overlay()->mBGSavingView()->alpha());
        });
    queue->resumeOperationQ();
    waitForSaves();
    platform::RunLoop::main().runFor(1.0);
    ASSERT_GE(seen.size(), 4U);
    // At 9 and 8 pending the view is still opaque. At 7 its alpha is already 0 as it fades out.
    EXPECT_EQ(seen[0], std::make_pair(9, 1.0));
    EXPECT_EQ(seen[1], std::make_pair(8, 1.0));
    EXPECT_EQ(seen[2].first, 7);
    EXPECT_EQ(seen[2].second, 0.0) << "fading out at 7";
    EXPECT_TRUE(overlay()->mBGSavingView()->isHidden());
}

TEST_F(PhotoCapture, TheBackgroundStopsTheBurstAndTheSessionAndBecomingActiveDiscardsIt)
{
    defaults().setBoolForKey(true, Key::BurstModeState);
    defaults().setIntegerForKey(5, Key::BurstModeLimit);
    // Flash setting 1 is the second item, On, which makes the torch light the burst.
    defaults().setIntegerForKey(1, Key::LEDFlashMode);
    launch();
    auto device = VKAVFoundationController::sharedAVController();
    auto store = VKDataSource::sharedDataSource();
    tapShutter();
    platform::RunLoop::main().runFor(0.3);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return store->getAll().size() == 1; }));
    // The back camera's device is kept so that its torch and flash can be read after the app goes
    // to the background.
    auto back = device->videoInput()->device();
    EXPECT_EQ(back->torchMode(), platform::CaptureTorchMode::On) << "the torch lights the burst";

    // Going to the background stops the session and turns the torch off, while the flash setting
    // stays On.
    platform::Application::shared().enterBackground();
    EXPECT_FALSE(device->mCaptureSession()->isRunning());
    EXPECT_EQ(back->torchMode(), platform::CaptureTorchMode::Off);
    EXPECT_EQ(back->flashMode(), platform::CaptureFlashMode::On);
    platform::RunLoop::main().runFor(3.0);
    EXPECT_EQ(store->getAll().size(), 1U) << "no shots in the background";

    // Coming back restarts the session and removes the photo the burst had already stored.
    platform::Application::shared().enterForeground();
    EXPECT_TRUE(device->mCaptureSession()->isRunning());
    EXPECT_TRUE(store->getAll().empty()) << "the unfinished burst is discarded";
    platform::RunLoop::main().runFor(3.0);
    // Three seconds on, no review has opened for the discarded burst.
    EXPECT_EQ(camera->modalViewController(), nullptr);
}

TEST_F(PhotoCapture, AFailedShotSaysWhyAndGivesTheControlsBackForTheNext)
{
    launch();
    auto output = VKAVFoundationController::sharedAVController()->mCaptureStillImageOutput();
    // The still-image output is made to fail with this message, which the alert must show
    // unchanged.
    output->setCaptureFailure(platform::CaptureError { "Test", 1, "The camera is busy" });
    platform::AlertView::resetRecord();
    tapShutter();
    ASSERT_TRUE(pelmo::test::runMainUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 60.0));
    const auto alert = platform::AlertView::visibleAlerts().back();
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "The camera is busy");
    EXPECT_TRUE(camera->mCameraButton()->isEnabled());
    EXPECT_TRUE(camera->mOptionButton()->isEnabled());
    EXPECT_FALSE(overlay()->mZoomSlider()->isHidden());
    // The alert is dismissed before the next shot. Clearing the failure afterwards lets that shot
    // succeed.
    ASSERT_TRUE(alert->pressButtonWithTitle("OK"));

    output->setCaptureFailure(std::nullopt);
    shoot();
    waitForSaves();
    EXPECT_EQ(VKDataSource::sharedDataSource()->getAll().size(), 1U);
}

TEST_F(PhotoCapture, ABurstLeftInTheWaitBeforeItsLastShotIsDiscarded)
{
    defaults().setBoolForKey(true, Key::BurstModeState);
    // A limit of 2 means the app goes to the background in the wait between the first and last
    // shots.
    defaults().setIntegerForKey(2, Key::BurstModeLimit);
    launch();
    auto store = VKDataSource::sharedDataSource();
    tapShutter();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return store->getAll().size() == 1; }));
    platform::Application::shared().enterBackground();
    platform::Application::shared().enterForeground();
    EXPECT_TRUE(store->getAll().empty()) << "the unfinished burst is discarded";
    platform::RunLoop::main().runFor(3.0);
    EXPECT_EQ(camera->modalViewController(), nullptr);
    EXPECT_TRUE(camera->mCameraButton()->isEnabled());
}

TEST_F(PhotoCapture, TapsAboveTheBarFocusAndExposeOnlyOnce)
{
    launch();
    auto camera0 = VKAVFoundationController::sharedAVController()->videoInput()->device();
    const auto untouched = camera0->focusPointOfInterest();
    // This point lies in the bottom bar's region, so it must not move the focus point.
    tap({ 160, 360 });
    EXPECT_EQ(camera0->focusPointOfInterest(), untouched) << "in the bar's region";
    // The 1 s wait keeps the next tap from pairing with this one as a double tap.
    platform::RunLoop::main().runFor(1.0);
    tap({ 60, 100 });
    const auto focused = camera0->focusPointOfInterest();
    EXPECT_NE(focused, untouched);
    EXPECT_EQ(camera0->exposurePointOfInterest(), focused);
    // The second tap of a double tap moves nothing.
    tap({ 70, 110 });
    EXPECT_EQ(camera0->focusPointOfInterest(), focused);
}

}
