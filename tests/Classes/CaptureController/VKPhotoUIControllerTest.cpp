/*
 * Tests the photo overlay on its own through OverlayFixture. The fixture provides a window, a
 * camera screen, a controller whose shots, saves and zooms are read, and helpers such as
 * makeOverlay, runFor, setBool and boolSetting. Tests cover the self-timer, anti-shake driven by
 * accelerometer readings, the option strip's toggles, geotagging without a network, the zoom range
 * and the background saving screen. They also cover the manual save screen, the frozen screen
 * grab, the white flash and the screens opened from the strip. Many render the key window and read
 * pixels at point positions scaled by the picture's scale, repeating at screen scales 1 and 2.
 * Most end with tearDown, since a later makeOverlay builds a new overlay beside the old one.
 */
#include "Classes/AppShell/VKInfoController.h"
#include "Classes/CaptureController/VKTouchView.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Settings/Screens/VKSettingsController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/LevelMeter.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Slider.h"

#include "OverlayFixture.h"
#include "Support/LineSliderLook.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform;
using namespace VKSettingsKeys;

namespace {

// What the screen shows, written to a file when PELMO_SCREENSHOTS names a folder (how the
// README's pictures are made).
std::optional<Image> keepScreenshot(const std::string& name)
{
    // The render is returned whether or not a folder is named, and a missing render is returned as
    // it is.
    const char* folder = std::getenv("PELMO_SCREENSHOTS");
    auto screen = Compositor::renderKeyWindow();
    if (!screen || !folder)
        return screen;
    const auto bytes = screen->pngData();
    const auto scale = Screen::mainScreen().scale();
    std::ofstream(std::filesystem::path(folder) / (name + "@" + std::to_string(int(scale)) + "x.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return screen;
}

// The colour of the picture's pixel at a point.
Color pixelAt(const Image& image, Point point)
{
    // Points become pixels by multiplying by the picture's scale and truncating. At scale 2, point
    // (130, 170) reads pixel (260, 340).
    const auto* p = image.pixels().row(int(point.y * image.scale())) + int(point.x * image.scale()) * 4;
    // The four bytes are divided by 255 into 0 to 1 components, so the picture must be four bytes
    // per pixel in red, green, blue order.
    return { p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0 };
}

// The share of the pixels inside a rectangle (points) that differ clearly between two pictures.
double changedShare(const Image& before, const Image& after, Rect rect)
{
    const double scale = after.scale();
    int changed = 0;
    int all = 0;
    // The rectangle's point bounds become a pixel range using after's scale alone, so both
    // pictures must share a scale and cover the rectangle.
    for (int y = int(rect.minY() * scale); y < int(rect.maxY() * scale); ++y)
        for (int x = int(rect.minX() * scale); x < int(rect.maxX() * scale); ++x, ++all) {
            const auto* a = before.pixels().row(y) + x * 4;
            const auto* b = after.pixels().row(y) + x * 4;
            // A pixel counts as changed when its red, green and blue differences add up to more
            // than 60, out of a possible 765.
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    // An empty rectangle yields 0 instead of dividing by zero.
    return all ? double(changed) / all : 0.0;
}

bool showsBundleImage(const ImageView& view, const std::string& name)
{
    auto expected = BundleImages::named(name);
    // The check compares the buffers themselves, so the view must hold the bundle's own image and
    // not a redrawn copy. A missing bundle image or view image gives false.
    return expected && view.image() && view.image()->sharedPixels() == expected->sharedPixels();
}

class VKPhotoUIControllerTest : public OverlayFixture {
protected:
    std::shared_ptr<Button> optionButton(const std::string& label)
    {
        // Strip buttons are found by their accessibility label. The result is null when no subview
        // matches or the match is not a Button.
        for (const auto& view : overlay->mOptionMenu()->subviews()) {
            if (view->accessibilityLabel() == label)
                return std::dynamic_pointer_cast<Button>(view);
        }
        return nullptr;
    }

    void tapView(const std::shared_ptr<View>& view)
    {
        // The bounds are converted to window coordinates, the null target, so the tap lands on the
        // view's centre.
        const Rect frame = view->convertRectToView(view->bounds(), nullptr);
        window->tap({ frame.midX(), frame.midY() });
        runFor(1.0); // past the strip's close and the double-tap interval
    }

    std::vector<std::string> playedSounds()
    {
        std::vector<std::string> names;
        for (const auto& played : AudioPlayer::played())
            names.push_back(played.fileName);
        return names;
    }

    // The handset held in the hand: one reading every 0.1 s for the given time.
    void hold(double seconds, double x = 0.0, double y = -1.0, double z = 0.0)
    {
        // The reading count rounds seconds times ten, so 1.5 s gives 15 readings and 0.1 s gives
        // one.
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            Accelerometer::sharedAccelerometer().receive(x, y, z);
            runFor(0.1);
        }
    }
};

TEST_F(VKPhotoUIControllerTest, SelfTimerTicksEachSecondAndShootsAfterTheLastTick)
{
    struct Case {
        std::int64_t limit;
        double shotAfter;
        std::vector<std::string> sounds;
    };
    // Three seconds gives two short ticks and then a long one. Ten seconds gives nine short ticks
    // and then a long one.
    const std::vector<std::string> threeTicks { "tick.aiff", "tick.aiff", "tick_long.aiff" };
    std::vector<std::string> tenTicks(9, "tick.aiff");
    tenTicks.push_back("tick_long.aiff");
    // Outside what the settings offer (an older version's file, an edit), the limit counts as the
    // default rather than for 99 s, for ever, or not at all.
    const std::vector<Case> cases {
        { 3, 4.0, threeTicks },
        { 10, 11.0, tenTicks },
        { 99, 4.0, threeTicks },
        { 1, 4.0, threeTicks },
        { -4, 4.0, threeTicks },
    };
    // Timer mode stays on for every case, while only the stored limit changes.
    setBool(TimerModeState, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        UserDefaults::standard().setIntegerForKey(c.limit, TimerLimit);
        AudioPlayer::clearPlayed();
        controller->shots.clear();
        // A new overlay is made after each case's limit is written.
        makeOverlay();
        const auto start = Clock::now();
        overlay->startTimerCapture();
        runFor(1.0);
        // The digit shown after 1 s is named by the number of ticks, so limits 99, 1 and -4 all
        // show 3.png.
        EXPECT_TRUE(showsBundleImage(*overlay->mTimerImageView(), std::to_string(c.sounds.size()) + ".png"));
        // Time already spent since start is subtracted, so the check falls 0.5 s before the
        // expected shot however long the earlier steps took.
        runFor(c.shotAfter - Clock::seconds(Clock::now() - start) - 0.5);
        EXPECT_TRUE(controller->shots.empty());
        runFor(0.5);
        ASSERT_EQ(controller->shots.size(), 1u);
        // The shot comes one second after the last tick. That is 4.0 s for a limit of 3 and 11.0 s
        // for a limit of 10.
        EXPECT_DOUBLE_EQ(secondsSince(start, controller->shots[0]), c.shotAfter);
        EXPECT_EQ(playedSounds(), c.sounds);
        EXPECT_FALSE(overlay->mTimerImageView()) << "the digit goes with the shot";
        // Three more seconds without a second shot show that the timer does not restart.
        runFor(3.0);
        EXPECT_EQ(controller->shots.size(), 1u) << "the timer ended";
        overlay->tearDown();
    }
}

TEST_F(VKPhotoUIControllerTest, AntiShakeShootsOnlyAfterTwoSecondsOfStillnessAndAShakeStartsTheWaitAgain)
{
    setBool(ToggleAntiShake, true);
    makeOverlay();
    overlay->startAntishakeCapture();
    // A zero-length run lets work already queued on the main loop take place before the checks.
    runFor(0.0);
    // While anti-shake waits, the overlay is the accelerometer's delegate and the level meter is
    // shown.
    EXPECT_EQ(Accelerometer::sharedAccelerometer().delegate(), overlay);
    EXPECT_FALSE(overlay->mLevelMeter()->isHidden());

    // The 1.5 s of stillness is not yet the two seconds needed. The jolt must restart the count.
    hold(1.5);
    hold(0.1, 0.6, -1.0, 0.4); // one jolt
    const auto jolt = Clock::now();
    // Two seconds after the jolt there is still no shot. Within one more second there is one,
    // between 2 and 3 s after the jolt.
    hold(2.0);
    EXPECT_TRUE(controller->shots.empty()) << "the jolt restarted the wait";
    hold(1.0);
    ASSERT_EQ(controller->shots.size(), 1u);
    EXPECT_GT(secondsSince(jolt, controller->shots[0]), 2.0);
    EXPECT_LT(secondsSince(jolt, controller->shots[0]), 3.0);
    // After the shot the overlay stops being the delegate, and the meter and zoom slider are
    // hidden.
    EXPECT_FALSE(Accelerometer::sharedAccelerometer().delegate()) << "the shot ends the readings";
    EXPECT_TRUE(overlay->mLevelMeter()->isHidden());
    EXPECT_TRUE(overlay->mZoomSlider()->isHidden());

    // Three more still seconds give no second shot, because the readings have ended.
    hold(3.0);
    EXPECT_EQ(controller->shots.size(), 1u);
}

TEST_F(VKPhotoUIControllerTest, NothingReachesAnOverlayAfterItsTearDown)
{
    setBool(ToggleAntiShake, true);
    makeOverlay();
    overlay->startAntishakeCapture();
    runFor(0.0);
    overlay->tearDown();
    // tearDown must give up the accelerometer even while anti-shake is waiting.
    EXPECT_FALSE(Accelerometer::sharedAccelerometer().delegate());

    setBool(ToggleAntiShake, false);
    setBool(TimerModeState, true);
    makeOverlay();
    overlay->startTimerCapture();
    overlay->showFeatures(true);
    tapView(optionButton("Grid")); // leaves the strip's close pending
    overlay->tearDown();
    // The test's reference is dropped, and five seconds of readings follow. These cover the timer,
    // the pending strip close and any anti-shake reading.
    overlay.reset();
    hold(5.0);
    EXPECT_TRUE(controller->shots.empty());
    // The camera screen must have exactly one subview left, so nothing the overlay added stays
    // behind.
    EXPECT_TRUE(screen->view()->subviews().size() == 1u) << "only the camera screen's own bar is left";
}

TEST_F(VKPhotoUIControllerTest, OptionStripTogglesKeepAntiShakeApartFromTimerAndBurst)
{
    makeOverlay();
    overlay->showFeatures(true);
    ASSERT_TRUE(overlay->mOptionMenu());
    // The open strip has this frame, and the zoom slider is hidden while the strip is open.
    EXPECT_EQ(overlay->mOptionMenu()->frame(), Rect(0, 40, 191, 383));
    EXPECT_TRUE(overlay->mZoomSlider()->isHidden());

    struct Step {
        const char* tap;
        bool antiShake;
        bool burst;
        bool timer;
    };
    // Burst and Self-timer may both be on, turning on Anti-shake clears both, and turning on
    // either of them clears Anti-shake.
    const Step steps[] = {
        { "Burst", false, true, false },
        { "Self-timer", false, true, true }, // burst and self-timer go together
        { "Anti-shake", true, false, false },
        { "Self-timer", false, false, true },
        { "Anti-shake", true, false, false },
        { "Burst", false, true, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tap);
        tapView(optionButton(step.tap));
        EXPECT_EQ(boolSetting(ToggleAntiShake), step.antiShake);
        EXPECT_EQ(boolSetting(BurstModeState), step.burst);
        EXPECT_EQ(boolSetting(TimerModeState), step.timer);
        // The overlay's own flag must follow the stored setting after every tap.
        EXPECT_EQ(overlay->mIsAntishakeOn(), step.antiShake);
    }
    overlay->showFeatures(false);
    EXPECT_FALSE(overlay->mOptionMenu());
    // The last step left burst on, so the slider stays hidden even with the strip closed.
    EXPECT_TRUE(overlay->mZoomSlider()->isHidden()) << "burst mode keeps the zoom slider away";

    overlay->showFeatures(true);
    // The reopened strip shows the active image for Burst, which is on, and the grey images for
    // Anti-shake and Self-timer, which are off.
    for (const auto& [label, image] : { std::pair { "Burst", "Burst.png" },
             std::pair { "Anti-shake", "AntishakeGrey.png" }, std::pair { "Self-timer", "TimerGrey.png" } })
        EXPECT_EQ(optionButton(label)->currentImage()->sharedPixels(), BundleImages::named(image)->sharedPixels())
            << label;
}

TEST_F(VKPhotoUIControllerTest, GeotaggingWithoutANetworkStaysOffWithAnAlert)
{
    setBool(GeoTagState, true);
    makeOverlay();
    // A stored true is turned off when the overlay is made, with no alert.
    EXPECT_FALSE(overlay->mIsGeoTagOn()) << "turned off at creation without a word";
    EXPECT_TRUE(AlertView::shownAlerts().empty());

    overlay->showFeatures(true);
    tapView(optionButton("Geotag"));
    // Tapping Geotag without a network shows exactly one alert, tagged 1, with the network
    // message, and leaves both the flag and the setting off.
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->message(), localizedString("NETWORK_ALERT_BODY"));
    EXPECT_EQ(AlertView::visibleAlerts()[0]->tag(), 1);
    EXPECT_FALSE(overlay->mIsGeoTagOn());
    EXPECT_FALSE(boolSetting(GeoTagState));
}

TEST_F(VKPhotoUIControllerTest, ZoomReachesFiveOnlyOnADoubleScaleScreenAndADoubleTapResetsIt)
{
    // Scale 1 caps the zoom at 4 and scale 2 at 5.
    for (double scale : { 1.0, 2.0 }) {
        Device::current().setScreenScale(scale);
        makeOverlay();
        EXPECT_EQ(overlay->mZoomSlider()->maximumValue(), scale > 1.0 ? 5.0f : 4.0f);
        overlay->tearDown();
    }

    // With BigButtonState on, the touch view appears after the overlay's delayed update.
    setBool(BigButtonState, true);
    makeOverlay();
    overlay->viewDidAppearUIUpdationAfterDelay(0);
    runFor(0.0);
    ASSERT_FALSE(overlay->mTouchView()->isHidden());
    overlay->mZoomSlider()->setValue(3.0f);
    // Sending ValueChanged passes zoom 3 to the controller and gives the slider its line track.
    overlay->mZoomSlider()->sendActionsForControlEvents(ControlEvents::ValueChanged);
    EXPECT_TRUE(pelmo::test::showsLineTrack(*overlay->mZoomSlider()));
    // Two taps at the same point make a double tap, which resets the slider to 1. The controller
    // then sees zoom 3 and then zoom 1.
    window->tap({ 160, 200 });
    window->tap({ 160, 200 });
    EXPECT_EQ(overlay->mZoomSlider()->value(), 1.0f);
    EXPECT_EQ(controller->zooms, (std::vector<double> { 3.0, 1.0 }));
}

TEST_F(VKPhotoUIControllerTest, SavingScreenComesAtTenPendingAndLeavesAtSeven)
{
    auto queue = VKBGOperations::sharedPhotoOperations();
    // Pausing the queue keeps ten operations pending, which is what isBGProgressRequired needs.
    queue->pauseOperationQ();
    for (int i = 0; i < 10; ++i)
        queue->addOperationToQ(std::make_shared<Operation>([] {}));
    makeOverlay();
    ASSERT_TRUE(VKPhotoUIController::isBGProgressRequired());
    overlay->displayBGSavingScreen();
    // Touches are ignored during the 0.5 s fade-in and come back once it ends.
    EXPECT_TRUE(Application::shared().isIgnoringInteractionEvents()) << "touches wait while it fades in";
    runFor(0.5);
    EXPECT_FALSE(Application::shared().isIgnoringInteractionEvents());
    const auto& savingView = overlay->mBGSavingView();
    EXPECT_FALSE(savingView->isHidden());
    EXPECT_EQ(overlay->mBGSavingProgressLabel()->text(), "Saving 10 of 10");

    for (int pending : { 9, 8, 7 }) {
        // The queue's count and the overlay's label both move. The label shows the pending count
        // out of the ten that started the screen.
        queue->backgroundSaveCompleted();
        overlay->backgroundSaveCompleted();
        EXPECT_EQ(overlay->mBGSavingProgressLabel()->text(), "Saving " + std::to_string(pending) + " of 10");
        runFor(0.5);
        // The screen is hidden only once 7 remain pending.
        EXPECT_EQ(savingView->isHidden(), pending == 7);
    }
    // After hiding, the view's alpha is back at 1 for the next time it shows.
    EXPECT_EQ(savingView->alpha(), 1.0);
    // The queue is resumed so that the ten empty operations run.
    queue->resumeOperationQ();
}

TEST_F(VKPhotoUIControllerTest, ACountThatSkipsSevenStillTakesTheSavingScreenAway)
{
    auto queue = VKBGOperations::sharedPhotoOperations();
    queue->pauseOperationQ();
    for (int i = 0; i < 10; ++i)
        queue->addOperationToQ(std::make_shared<Operation>([] {}));
    makeOverlay();
    overlay->displayBGSavingScreen();
    runFor(0.5);
    // Four completions take the count from 10 to 6 before the overlay hears of any. A count below
    // 7 must still hide the screen.
    for (int i = 0; i < 4; ++i)
        queue->backgroundSaveCompleted();
    overlay->backgroundSaveCompleted();
    runFor(0.5);
    EXPECT_TRUE(overlay->mBGSavingView()->isHidden());
    queue->resumeOperationQ();
}

TEST_F(VKPhotoUIControllerTest, ManualSaveScreenShowsTheScreenGrabAndKeepsOrDiscardsThePhoto)
{
    // The two tap points mirror each other about the middle of the 320-point width, on the same
    // row.
    const Point save { 24 + 40.5, 458 };
    const Point discard { 320 - 24 - 40.5, 458 };
    // Something of the camera's picture that the grab must carry.
    auto marker = View::create({ 100, 150, 60, 40 });
    marker->setBackgroundColor(Color { 1, 0, 0, 1 });
    screen->view()->addSubview(marker);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Device::current().setScreenScale(scale);
        makeOverlay();
        marker->setNeedsDisplay();
        runFor(0.1); // the camera screen is on the display
        overlay->displayPhotoSaveScreen();
        runFor(0.5);
        ASSERT_FALSE(overlay->mBGContainerView()->isHidden());
        const auto& grab = overlay->mBGScreenImageView()->image();
        ASSERT_TRUE(grab);
        // The grab covers 320 x 418 points, stored at the screen's scale in pixels.
        EXPECT_EQ(grab->pixelWidth(), 320 * scale);
        EXPECT_EQ(grab->pixelHeight(), 418 * scale);
        EXPECT_EQ(grab->size(), Size(320, 418));
        // The picture is the screen as it was, not the black save screen grabbing itself.
        EXPECT_GT(pixelAt(*grab, { 130, 170 }).red, 0.95);
        EXPECT_LT(pixelAt(*grab, { 130, 170 }).green, 0.05);
        auto shown = keepScreenshot("manual-save-picture");
        ASSERT_TRUE(shown);
        EXPECT_GT(pixelAt(*shown, { 130, 170 }).red, 0.95) << "the save screen shows it";
        // The grab's last rows hold the top of the camera's shutter; from the camera's bottom bar
        // (410, shown 9 points lower) to the toolbar nothing of the camera shows.
        for (double y = 419.5; y < 436; y += 1.0)
            for (double x : { 40.5, 164.5, 300.5 }) {
                const Color pixel = pixelAt(*shown, { x, y });
                EXPECT_LT(std::max({ pixel.red, pixel.green, pixel.blue }), 0.05) << x << ", " << y;
            }

        // Discarding saves nothing and hides the save screen within 0.5 s, letting go of the grab.
        window->tap(discard);
        EXPECT_EQ(controller->saves, 0);
        runFor(0.5);
        EXPECT_TRUE(overlay->mBGContainerView()->isHidden());
        EXPECT_FALSE(overlay->mBGScreenImageView()->image());

        overlay->displayPhotoSaveScreen();
        runFor(0.5);
        // Saving calls the controller once. The count is reset so that the next scale starts from
        // zero.
        window->tap(save);
        EXPECT_EQ(controller->saves, 1);
        controller->saves = 0;
        overlay->tearDown();
    }
}

TEST_F(VKPhotoUIControllerTest, OverlayStatesDrawAtTheScreensScale)
{
    auto queue = VKBGOperations::sharedPhotoOperations();
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Device::current().setScreenScale(scale);
        makeOverlay();
        // An unchanged render of the plain overlay is the baseline for the changedShare checks
        // below.
        const auto plain = Compositor::renderKeyWindow();
        ASSERT_TRUE(plain);

        overlay->showFeatures(true);
        auto strip = keepScreenshot("option-strip");
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->pixelWidth(), 320 * scale);
        // The point is 46 + 41 * 7 + 20 = 353 points down, where the Settings label's white shows.
        EXPECT_GT(pixelAt(*strip, { 60, 46 + 41 * 7 + 20 }).red, 0.8) << "the Settings label is drawn white";
        overlay->showFeatures(false);

        UserDefaults::standard().setIntegerForKey(3, TimerLimit);
        overlay->startTimerCapture();
        runFor(1.0);
        EXPECT_EQ(overlay->mTimerImageView()->image()->scale(), scale) << "the digit comes at the screen's scale";
        auto timer = keepScreenshot("self-timer");
        ASSERT_TRUE(timer);
        const Rect digit = overlay->mTimerImageView()->convertRectToView(overlay->mTimerImageView()->bounds(), nullptr);
        // More than 5% of the digit's area must change, and under 1% of the top 40 points.
        EXPECT_GT(changedShare(*plain, *timer, digit), 0.05) << "the digit shows over the camera";
        EXPECT_LT(changedShare(*plain, *timer, { 0, 0, 320, 40 }), 0.01) << "nothing else changed at the top";
        // Altogether 4 s pass since the timer started, so the three-second timer runs out before
        // the saving screen.
        runFor(3.0);

        queue->pauseOperationQ();
        for (int i = 0; i < 10; ++i)
            queue->addOperationToQ(std::make_shared<Operation>([] {}));
        overlay->displayBGSavingScreen();
        runFor(0.5);
        auto saving = keepScreenshot("saving");
        ASSERT_TRUE(saving);
        EXPECT_LT(pixelAt(*saving, { 20, 20 }).red, 0.25) << "the camera is covered";
        // All ten operations complete before the overlay is told, so the count falls below 7 at
        // once and the screen goes.
        for (int i = 0; i < 10; ++i)
            queue->backgroundSaveCompleted();
        overlay->backgroundSaveCompleted();
        queue->resumeOperationQ();
        runFor(0.5);

        overlay->displayPhotoSaveScreen();
        runFor(0.5);
        auto manual = keepScreenshot("manual-save");
        ASSERT_TRUE(manual);
        // More than 30% of the bottom band must differ from the baseline, because the save
        // screen's bar covers it.
        EXPECT_GT(changedShare(*plain, *manual, { 0, 380, 320, 100 }), 0.3)
            << "the save screen's bar covers the bottom";
        overlay->tearDown();
    }
}

TEST_F(VKPhotoUIControllerTest, FrozenScreenShowsTheGrabAtTheScreensScaleAndShrinksIntoTheBrowserButton)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Device::current().setScreenScale(scale);
        makeOverlay();
        // The frozen grab covers 320 x 436 points at the screen's scale.
        overlay->displayScreenImage();
        const auto& frozen = overlay->mScreenImageView();
        ASSERT_TRUE(frozen->image());
        EXPECT_EQ(frozen->image()->pixelWidth(), 320 * scale);
        EXPECT_EQ(frozen->image()->pixelHeight(), 436 * scale);
        EXPECT_EQ(frozen->frame(), Rect(0, 0, 320, 436));

        // The animation sets the frame to the quick roll button's frame at once, in the camera
        // screen's coordinates. After 0.5 s the view is hidden and the grab released.
        overlay->animateScreenImage();
        const auto button = screen->mQuickRollButton();
        EXPECT_EQ(frozen->frame(), button->convertRectToView(button->bounds(), screen->view().get()));
        runFor(0.5);
        EXPECT_TRUE(frozen->isHidden());
        EXPECT_FALSE(frozen->image()) << "the grab is let go";
        overlay->tearDown();
    }
}

TEST_F(VKPhotoUIControllerTest, WhiteFlashFadesOutAndIsReadyForTheNextShot)
{
    // The brightness of the screen under the flash at the start, half way and after 0.3 s: at
    // scale 2 it rises to white and falls again.
    struct Case {
        double scale;
        double start;
        double middle;
    };
    // At scale 1 the screen starts at 0.7 green and is at 0.35 halfway through. At scale 2 it
    // starts black and is white halfway through. Both end at 0 after 0.3 s.
    for (const Case test : { Case { 1.0, 0.7, 0.35 }, Case { 2.0, 0.0, 1.0 } }) {
        SCOPED_TRACE(test.scale);
        Device::current().setScreenScale(test.scale);
        makeOverlay();
        const auto viewsBefore = screen->view()->subviews().size();
        overlay->setupCameraFlash(true);
        overlay->flashScreenOnCapture();
        // Each call renders the window anew and reads the green at the centre point.
        const auto brightness = [] { return pixelAt(*Compositor::renderKeyWindow(), { 160, 200 }).green; };
        EXPECT_NEAR(brightness(), test.start, 0.02);
        runFor(0.15);
        EXPECT_NEAR(brightness(), test.middle, 0.02);
        keepScreenshot("white-flash");
        runFor(0.15);
        EXPECT_NEAR(brightness(), 0.0, 0.02);
        runFor(0.3);
        // The flash leaves no extra subview behind, and its view ends hidden at full alpha, ready
        // for the next shot.
        EXPECT_EQ(screen->view()->subviews().size(), viewsBefore);
        EXPECT_TRUE(overlay->mFlashView()->isHidden());
        EXPECT_EQ(overlay->mFlashView()->alpha(), 1.0);
        overlay->tearDown();
    }
}

}

TEST_F(VKPhotoUIControllerTest, SettingsAndInformationOpenOverTheCameraAndCloseTheStrip)
{
    makeOverlay();
    overlay->showFeatures(true);
    tapView(optionButton("Settings"));
    auto stack = std::dynamic_pointer_cast<NavigationController>(screen->modalViewController());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKSettingsController>(stack->topViewController()));
    // The settings stack opens with a black navigation bar.
    EXPECT_EQ(stack->navigationBar().barStyle(), BarStyle::Black);
    screen->dismissModalViewController(false);

    overlay->showFeatures(true);
    // The built-in product page is not on loopback; the screen gets one that refuses at once.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:1/product"), VKSettingsKeys::ProductPageURL);
    // Information opens VKInfoController over the camera, using the loopback page set above.
    tapView(optionButton("Information"));
    EXPECT_TRUE(std::dynamic_pointer_cast<VKInfoController>(screen->modalViewController()));
}
