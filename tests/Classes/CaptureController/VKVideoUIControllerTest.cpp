/*
 * Checks the video overlay that the capture screen lays over the camera view: its filter window
 * and pager, the feature strip, the time-lapse and geotag toggles, the on-screen messages and
 * their timers, the recording and saving feedback, and teardown. Each test builds the overlay with
 * makeVideoOverlay, which tears down any earlier one first. It then drives the overlay through
 * public calls and through taps routed via the fixture's window, and runFor lets timers and
 * animations finish between checks. Settings the overlay reads are written to UserDefaults before
 * it is built, because the first test shows they are read at creation. The fixture's destructor
 * tears down whatever overlay is left.
 */
#include "Classes/CaptureController/VKVideoUIController.h"
#include "Classes/AppShell/VKInfoController.h"
#include "Classes/CaptureController/VKFilterView.h"
#include "Classes/Settings/Screens/VKSettingsController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/Slider.h"

#include "OverlayFixture.h"

using namespace platform;
using namespace VKSettingsKeys;

namespace {

// Compares pixel storage, not pixel values, so this is true only when the view's image shares its
// pixel buffer with the one BundleImages::named returns. A missing bundle image or a view with no
// image gives false.
bool showsBundleImage(const ImageView& view, const std::string& name)
{
    auto expected = BundleImages::named(name);
    return expected && view.image() && view.image()->sharedPixels() == expected->sharedPixels();
}

// A video overlay over the camera screen's view, made as the video capture controller makes it
// for the own recorder (with the zoom slider).
class VKVideoUIControllerTest : public OverlayFixture {
protected:
    // Tears down an overlay the test left behind, so its views and timers do not outlive the test.
    ~VKVideoUIControllerTest() override
    {
        if (video)
            video->tearDown();
    }

    // Tearing down first means tests that rebuild in a loop never have two overlays on the same
    // screen view.
    void makeVideoOverlay()
    {
        if (video)
            video->tearDown();
        video = VKVideoUIController::initWithViewDelegate(screen->view(), controller);
        video->setupZoomSlider();
    }

    // Returns the first strip view with that accessibility label, cast to Button. The result is
    // null when nothing matches or the match is not a Button.
    std::shared_ptr<Button> stripButton(const std::string& label) const
    {
        for (const auto& view : video->mOptionMenu()->subviews()) {
            if (view->accessibilityLabel() == label)
                return std::dynamic_pointer_cast<Button>(view);
        }
        return nullptr;
    }

    // Only buttons are listed, in subview order, so comparing the list also pins the strip's
    // order.
    std::vector<std::string> stripLabels() const
    {
        std::vector<std::string> labels;
        for (const auto& view : video->mOptionMenu()->subviews()) {
            if (std::dynamic_pointer_cast<Button>(view))
                labels.push_back(view->accessibilityLabel());
        }
        return labels;
    }

    // Converts the bounds into window coordinates and taps their centre. It then runs the loop for
    // settle seconds so the tap's actions and short animations finish before the checks.
    void tapView(const std::shared_ptr<View>& view, double settle = 0.1)
    {
        const Rect frame = view->convertRectToView(view->bounds(), nullptr);
        window->tap({ frame.midX(), frame.midY() });
        runFor(settle);
    }

    void openFilterWindow()
    {
        Button sender(ButtonType::Custom, {});
        video->showVideoFilters(sender);
        runFor(1.0); // past the pager's scroll
    }

    // Lists the tags of lit tiles. An empty list means no tile is lit, which is what filter 0
    // expects.
    std::vector<std::int32_t> selectedTiles() const
    {
        std::vector<std::int32_t> tags;
        for (const auto& view : video->mFiltersContainerView()->subviews()) {
            if (auto tile = std::dynamic_pointer_cast<VKFilterView>(view); tile && tile->mIsSelected())
                tags.push_back(tile->tag());
        }
        return tags;
    }

    std::shared_ptr<VKVideoUIController> video;
};

TEST_F(VKVideoUIControllerTest, TheFilterWindowOpensOnThePageOfTheSelectedFilterWithItsTileLit)
{
    struct Case {
        std::int64_t stored;
        std::int32_t filter;
        int page;
        double offset;
    };
    // Each case is the stored setting, the filter read back, the page and the pager offset.
    // Filters 1 to 6 open on page 0, and filters 7 to 12 on page 1, whose offset is one page
    // width, 284. A stored 40 lies outside the twelve filters and reads as 0, which lights no tile
    // and opens page 0.
    const Case cases[] = { { 0, 0, 0, 0 }, { 3, 3, 0, 0 }, { 6, 6, 0, 0 }, { 7, 7, 1, 284 }, { 8, 8, 1, 284 },
        { 12, 12, 1, 284 }, { 40, 0, 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The setting is written before the overlay is built because the overlay reads it at
        // creation.
        UserDefaults::standard().setIntegerForKey(c.stored, VideoFilterKey);
        makeVideoOverlay();
        EXPECT_EQ(video->mSelectedVideoFilter(), c.filter);
        openFilterWindow();
        EXPECT_FALSE(video->mVideoFilterView()->isHidden());
        // Opening the filter window hides the zoom slider, so the two never show together.
        EXPECT_TRUE(video->mZoomSlider()->isHidden());
        EXPECT_EQ(video->mFiltersContainerView()->subviews().size(), 12U);
        EXPECT_EQ(video->mPageControl()->numberOfPages(), 2);
        EXPECT_EQ(video->mPageControl()->currentPage(), c.page);
        EXPECT_EQ(video->mFiltersContainerView()->contentOffset().x, c.offset);
        EXPECT_EQ(selectedTiles(), c.filter ? std::vector<std::int32_t> { c.filter } : std::vector<std::int32_t> {});
    }
}

TEST_F(VKVideoUIControllerTest, TouchingATileChoosesItsFilterAndTouchingItAgainChoosesNone)
{
    makeVideoOverlay();
    runFor(1.0);
    openFilterWindow();
    struct Step {
        std::int32_t tile;
        std::int32_t filter;
    };
    // Each step is the tile tapped and the filter expected after it. Tapping 5 while 5 is chosen
    // clears the choice to 0, and the next tap picks 1 from that empty state.
    const Step steps[] = { { 2, 2 }, { 5, 5 }, { 5, 0 }, { 1, 1 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tile);
        tapView(video->filterTile(step.tile));
        EXPECT_EQ(video->mSelectedVideoFilter(), step.filter);
        // The choice is stored on every tap, not only when the window closes.
        EXPECT_EQ(UserDefaults::standard().integerForKey(VideoFilterKey), step.filter);
        EXPECT_EQ(
            selectedTiles(), step.filter ? std::vector<std::int32_t> { step.filter } : std::vector<std::int32_t> {});
        // The filter's name shows once, for 0.8 s.
        EXPECT_TRUE(
            showsBundleImage(*video->mDisplayMessageView(), "FilterMessage" + std::to_string(step.filter) + ".png"));
        EXPECT_TRUE(video->isAnyTopBarViewPresent());
        // After 0.8 s the name message is gone, so each step starts with no top-bar view showing.
        runFor(0.8);
        EXPECT_FALSE(video->isAnyTopBarViewPresent());
    }
    // Closing hides the window, brings the zoom slider back and drops the tile container, so
    // mFiltersContainerView reads null until the window opens again.
    tapView(video->mFiltersCloseButton());
    EXPECT_TRUE(video->mVideoFilterView()->isHidden());
    EXPECT_FALSE(video->mZoomSlider()->isHidden());
    EXPECT_EQ(video->mFiltersContainerView(), nullptr);
}

TEST_F(VKVideoUIControllerTest, ThePageControlTurnsThePagerAndTheDraggedPagerTurnsThePageControl)
{
    makeVideoOverlay();
    openFilterWindow();
    const auto pages = video->mPageControl();
    const Rect frame = pages->convertRectToView(pages->bounds(), nullptr);
    // A tap near the right end of the page control moves it forward one page, and the pager
    // follows to offset 284.
    window->tap({ frame.maxX() - 10, frame.midY() });
    runFor(1.0);
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(video->mFiltersContainerView()->contentOffset().x, 284);
    // A finger dragging the pager back turns the page control with it.
    const Rect pager = video->mFiltersContainerView()->convertRectToView(
        video->mFiltersContainerView()->bounds(), nullptr);
    window->touchDown({ pager.minX() + 20, pager.midY() });
    // Ten moves of 20 points, 16 ms apart, drag the content 200 points right, taking the offset
    // from 284 to about 84. That is under half a page, so the pager settles on page 0 and the page
    // control follows.
    for (int step = 1; step <= 10; ++step) {
        window->touchMove({ pager.minX() + 20 + 20 * step, pager.midY() });
        runFor(0.016);
    }
    window->touchUp({ pager.minX() + 220, pager.midY() });
    // Two seconds let the pager finish its settling scroll before the offsets are read.
    runFor(2.0);
    EXPECT_EQ(video->mFiltersContainerView()->contentOffset().x, 0);
    EXPECT_EQ(pages->currentPage(), 0);
}

TEST_F(VKVideoUIControllerTest, TimeLapseTogglesItsSettingAndAnnouncesItselfOnceWhenTurnedOn)
{
    makeVideoOverlay();
    EXPECT_EQ(video->mTimeLapseMessageView(), nullptr); // off: no message at creation
    // Opening the strip hides the zoom slider. With the zoom slider set up, the strip lists these
    // six buttons in this order.
    video->showFeatures(true);
    EXPECT_TRUE(video->mZoomSlider()->isHidden());
    EXPECT_EQ(stripLabels(),
        (std::vector<std::string> { "Filters", "Time lapse", "Tags", "Geotag", "Settings", "Information" }));
    auto button = stripButton("Time lapse");
    // The icon is grey while the setting is off and turns coloured after the tap, so the button
    // follows the stored value.
    EXPECT_TRUE(showsBundleImage(button->imageView(), "TimeLapseGrey.png"));
    tapView(button);
    EXPECT_EQ(UserDefaults::standard().objectForKey(TimeLapseVideoEnabledKey), Value(1));
    EXPECT_TRUE(showsBundleImage(button->imageView(), "TimeLapse.png"));
    EXPECT_FALSE(video->mTimeLapseMessageView()->isHidden());
    runFor(0.8);
    EXPECT_TRUE(video->mTimeLapseMessageView()->isHidden());
    // Two more seconds with the message still hidden show that it is announced once, not repeated.
    runFor(2.0);
    EXPECT_TRUE(video->mTimeLapseMessageView()->isHidden());

    tapView(button);
    EXPECT_EQ(UserDefaults::standard().objectForKey(TimeLapseVideoEnabledKey), Value(0));
    // Turning time lapse off brings no message.
    EXPECT_TRUE(video->mTimeLapseMessageView()->isHidden());
    // A new overlay with time lapse on announces it at once.
    setBool(TimeLapseVideoEnabledKey, true);
    makeVideoOverlay();
    EXPECT_TRUE(video->mIsTimeLapseOn());
    EXPECT_FALSE(video->mTimeLapseMessageView()->isHidden());
}

TEST_F(VKVideoUIControllerTest, GeotaggingWithoutANetworkStaysOffWithTheTaggedAlert)
{
    makeVideoOverlay();
    video->showFeatures(true);
    tapView(stripButton("Geotag"));
    // The ASSERT stops the test before the list is indexed when no alert, or more than one, is up.
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->message(), localizedString("NETWORK_ALERT_BODY"));
    EXPECT_EQ(AlertView::visibleAlerts()[0]->tag(), 1);
    // Without a network the geotag toggle is not turned on.
    EXPECT_FALSE(video->mIsGeoTagOn());
}

TEST_F(VKVideoUIControllerTest, MessagesAndTheFilterWindowSitLowerOnARetinaScreen)
{
    // Time lapse is turned on so that the overlay creates its time-lapse message view, which is
    // null at creation when the setting is off.
    setBool(TimeLapseVideoEnabledKey, true);
    for (const double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Device::current().setScreenScale(scale);
        makeVideoOverlay();
        // On retina the top message moves from y 10 to 40 and the time-lapse message from 48 to
        // 78, keeping them 38 points apart. The filter window moves from 21.5 to 33 at the same
        // 284 by 384 size, and the zoom slider's maximum grows from 4 to 5.
        EXPECT_EQ(video->mDisplayMessageView()->frame().origin.y, scale > 1 ? 40 : 10);
        EXPECT_EQ(video->mTimeLapseMessageView()->frame().origin.y, scale > 1 ? 78 : 48);
        EXPECT_EQ(video->mVideoFilterView()->frame(), (Rect { 19, scale > 1 ? 33 : 21.5, 284, 384 }));
        EXPECT_EQ(video->mZoomSlider()->maximumValue(), scale > 1 ? 5.0F : 4.0F);
    }
}

TEST_F(VKVideoUIControllerTest, TheSystemCameraShowsNoMessagesAndOnlySettingsAndInformation)
{
    // These two settings put the overlay on the system camera. It is built directly, without
    // setupZoomSlider.
    Device::current().setVideoCaptureAvailable(true);
    setBool(ShowDefaultCamera, true);
    setBool(TimeLapseVideoEnabledKey, true);
    video = VKVideoUIController::initWithViewDelegate(screen->view(), controller);
    // Both messages stay hidden here even though time lapse is on.
    EXPECT_TRUE(video->mDisplayMessageView()->isHidden());
    EXPECT_TRUE(video->mTimeLapseMessageView()->isHidden());
    EXPECT_FALSE(video->isAnyTopBarViewPresent());
    video->showFeatures(true);
    // The strip shrinks to fit the two buttons that remain.
    EXPECT_EQ(video->mOptionMenu()->frame(), (Rect { 0, 313, 191, 107 }));
    EXPECT_EQ(stripLabels(), (std::vector<std::string> { "Settings", "Information" }));
    EXPECT_EQ(video->mZoomSlider(), nullptr);
}

TEST_F(VKVideoUIControllerTest, RecordingFeedbackFromTheFirstSecondToTheSavingTexts)
{
    makeVideoOverlay();
    const auto bar = video->mVideoRecordingTimeBar();
    const auto time = video->mTimeElapsedLabel();
    EXPECT_TRUE(bar->isHidden());
    // The system-camera update places the bar at y 390. The custom-camera update then moves it to
    // 401, level with the time label, and shows both.
    video->updateVideoRecordTimerForDefaultCamera(0);
    EXPECT_EQ(bar->frame().origin.y, 390);
    video->updateVideoRecordTimerForCustomCamera(0);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(time->isHidden());
    EXPECT_EQ(bar->frame().origin.y, 401);
    EXPECT_EQ(time->frame().origin.y, 401);
    EXPECT_EQ(time->text(), "00:00");
    video->updateVideoRecordTimerForCustomCamera(5);
    EXPECT_EQ(time->text(), "00:05");

    // Capture state 1 narrows the slider and moves it lower. UIUpdateAfterCapture later returns it
    // to 40, 370, 240 by 31.
    video->updateZoomSliderFrameForCaptureState(1);
    EXPECT_EQ(video->mZoomSlider()->frame(), (Rect { 66, 438, 179, 31 }));
    // States 3 and 1 show the pause message and states 4 and 2 hide it. The order checks that a
    // hide after a show, and a show after a hide, both take effect.
    const std::pair<std::int32_t, bool> pauseStates[] = { { 3, true }, { 1, true }, { 4, false }, { 3, true },
        { 2, false } };
    for (const auto& [state, shown] : pauseStates) {
        video->displayPauseMessageForState(state);
        EXPECT_EQ(video->mVideoPauseMessage()->isHidden(), !shown) << "state " << state;
    }
    // Capture state 2 disables the zoom slider.
    video->updateUICaptureState(2);
    EXPECT_FALSE(video->mZoomSlider()->isEnabled());

    auto frame = BundleImages::named("VideoFilter3.png");
    // The second pass checks that a later call replaces the saving image set by the first.
    for (const bool limit : { false, true }) {
        video->recordingLimitReachedFirstFrameImage(limit, frame);
        EXPECT_FALSE(video->mVideoOneFrameImage()->isHidden());
        EXPECT_EQ(video->savingImageName(), limit ? "MemoryLimit_Text.png" : "SavingVideo.png");
        EXPECT_FALSE(video->mVideoSavingLabel()->isHidden());
        EXPECT_TRUE(video->mVideoSavingIndicator()->isAnimating());
    }
    // The label takes the new image's size and is centred across 320 points at y 217. For example,
    // an image 100 wide would sit at x 110.
    video->updateVideoSaveImageText("SavingAudio.png");
    const auto audio = BundleImages::named("SavingAudio.png");
    EXPECT_EQ(video->mVideoSavingLabel()->frame(),
        (Rect { (320 - audio->size().width) / 2, 217, audio->size().width, audio->size().height }));

    // After capture all recording and saving feedback is reset, and the slider goes back to its
    // resting frame.
    video->UIUpdateAfterCapture();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(time->text(), "");
    EXPECT_TRUE(video->mVideoSavingLabel()->isHidden());
    EXPECT_TRUE(video->mVideoOneFrameImage()->isHidden());
    EXPECT_FALSE(video->mVideoSavingIndicator()->isAnimating());
    EXPECT_EQ(video->mZoomSlider()->frame(), (Rect { 40, 370, 240, 31 }));
}

TEST_F(VKVideoUIControllerTest, TearDownTakesEveryViewAwayAndCancelsTheMessageTimers)
{
    setBool(TimeLapseVideoEnabledKey, true);
    // The screen view's subviews are counted before the overlay is built, so the test can check
    // that teardown leaves none behind.
    const auto before = screen->view()->subviews().size();
    makeVideoOverlay();
    // A zoom other than 1 lets the test see that tearDown resets the controller's zoom.
    video->mZoomSlider()->setValue(3.0F);
    video->showFeatures(true);
    // Both messages are up, each with its timer pending.
    EXPECT_TRUE(video->isAnyTopBarViewPresent());
    video->tearDown();
    // controller->zooms records each zoom the overlay asks for, and the last one must be 1.0.
    EXPECT_EQ(controller->zooms.back(), 1.0);
    EXPECT_EQ(screen->view()->subviews().size(), before + 1); // the focus box goes with the overlay
    // The weak pointer shows that nothing else keeps the overlay alive once the test drops it.
    // Only then does the focus box leave the view.
    std::weak_ptr<VKVideoUIController> weak = video;
    video.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(screen->view()->subviews().size(), before);
    // Runs past the moments at which the cancelled message timers would have fired.
    runFor(2.0);
}

}

TEST_F(VKVideoUIControllerTest, SettingsAndInformationOpenOverTheCamera)
{
    makeVideoOverlay();
    video->showFeatures(true);
    tapView(stripButton("Settings"));
    // Settings opens as a modal navigation stack with VKSettingsController on top. It is dismissed
    // without animation, so it is gone at once.
    auto stack = std::dynamic_pointer_cast<NavigationController>(screen->modalViewController());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKSettingsController>(stack->topViewController()));
    screen->dismissModalViewController(false);

    // The strip is opened again before the second tap.
    video->showFeatures(true);
    // The built-in product page is not on loopback; the screen gets one that refuses at once.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:1/product"), VKSettingsKeys::ProductPageURL);
    tapView(stripButton("Information"));
    EXPECT_TRUE(std::dynamic_pointer_cast<VKInfoController>(screen->modalViewController()));
}
