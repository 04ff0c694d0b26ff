/*
 * Tests QuickRollSlideViewController, the single-medium screen, on the BrowserFixture window and
 * GL view. Each test adds photos or videos to the shared data source, then open() reloads the
 * shared browser list and pushes a new slide screen at a list index over a plain root controller.
 * Controls are found by accessibility label and pressed by sending their touch-up action, gestures
 * go to the window as touches, and runFor advances virtual time to reach timers and animations.
 * Results are read from rendered frame colours, bar alpha, shown alerts, the store, the photo
 * album and, through sqlite3, the database file.
 */
#include "Classes/MediaBrowser/BrowserFixture.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/Common/MediaCaptureInfo.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/ImageEdit/VKGeoCodingViewController.h"
#include "Classes/MediaBrowser/NXMediaViewer.h"
#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/QuickRoll/QuickRollSlideViewController.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Classes/Share/ShareViewController.h"
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MoviePlayerViewController.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PhotoAlbum.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"
#include "Support/ExternalTools.h"

namespace {

using platform::AlertView;

// The browser list of the library's media on the shared view, the single-medium screen pushed
// over a plain browser screen in a navigation controller, as the browser pushes it.
class QuickRollSlideViewControllerTest : public BrowserFixture {
protected:
    // Media folders are placed under the test documents before any medium is created, and the
    // delegate gets the fixture's GL view and becomes the application delegate so the screen can
    // reach them.
    QuickRollSlideViewControllerTest()
    {
        AlertView::resetRecord();
        VKDefaultSettings::registerDefaults();
        VKMediaBase::setBaseFoldersUnderDocuments(home.documents());
        delegate->setMGLView(view);
        platform::Application::shared().setDelegate(delegate);
    }

    // Takes the last opened navigation off the window so its views do not stay under the next
    // test's touches and searches.
    ~QuickRollSlideViewControllerTest() override
    {
        if (navigation)
            navigation->view()->removeFromSuperview();
        AlertView::resetRecord();
    }

    static std::shared_ptr<VKDataSource> store() { return VKDataSource::sharedDataSource(); }
    static std::shared_ptr<NXMediaBrowserDataSource> list()
    {
        return NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
    }

    static platform::Image picture(RGB colour)
    {
        // RGBX uses four bytes a pixel, and the colour's components are copied into the first
        // bytes of each, the fourth left as allocated; rows step by bytesPerRow, so pixel (2, 1)
        // starts at bytesPerRow + 8.
        auto pixels = platform::PixelBuffer::allocate(64, 48, platform::PixelFormat::RGBX);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                std::copy(colour.begin(), colour.end(), pixels->data() + y * pixels->bytesPerRow() + x * 4);
        return platform::Image(std::move(pixels));
    }

    // A saved photo of one colour; the list shows the newest first.
    static std::int64_t photo(RGB colour)
    {
        // All three sizes are written from fresh copies of the same picture; since the list puts
        // the newest first, the last photo made sits at index 0.
        const auto mediaId = store()->createAndAddPhoto(picture(colour));
        auto record = store()->getMediaforID(mediaId);
        EXPECT_TRUE(record->saveThumbImage(picture(colour)));
        EXPECT_TRUE(record->saveMediumImage(picture(colour)));
        EXPECT_TRUE(record->saveOriginalImage(picture(colour)));
        return mediaId;
    }

    // A video whose movie lasts two seconds.
    static std::int64_t video()
    {
        // The record states two seconds and ffmpeg writes a two-second yellow movie to its media
        // path; its thumbnail and medium are yellow too, so frames show yellow for the video.
        auto record = store()->createAndAddVideoWithDuration(2);
        const bool made = pelmo::test::runProgram(
            { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=yellow:s=64x48:r=10:d=2", "-c:v", "mpeg4",
                record->getAbsouluteMediaPath().string() })
                              .has_value();
        EXPECT_TRUE(made);
        EXPECT_TRUE(record->saveThumbImage(picture(yellow)));
        EXPECT_TRUE(record->saveMediumImage(picture(yellow)));
        record->saveMedia();
        return record->getPrimaryID();
    }

    void open(int index, bool barsShown = true)
    {
        // Reloading counts media made since the last open. The bars flag is set before the push so
        // the screen appears with the bars shown or hidden, the push is not animated and one frame
        // is drawn. Each call makes a new navigation, so a test that opens again removes the
        // previous one's view first.
        list()->reloadData();
        slide = QuickRollSlideViewController::initWithMediaIndex(index);
        slide->setMUIControlsShown(barsShown);
        navigation = platform::NavigationController::create(browser);
        window->addSubview(navigation->view());
        navigation->pushViewController(slide, false);
        frame();
    }

    // A shown view of the window by its label.
    std::shared_ptr<platform::View> find(const std::string& label) const
    {
        // Depth-first with an explicit stack: a hidden view skips its subtree, a view is checked
        // before its children, and the last subview pushed is examined first; views of zero alpha
        // are still found. The first match wins, and the result is null when none matches.
        std::vector<std::shared_ptr<platform::View>> pending { window };
        while (!pending.empty()) {
            auto candidate = pending.back();
            pending.pop_back();
            if (candidate->isHidden())
                continue;
            if (candidate->accessibilityLabel() == label)
                return candidate;
            for (const auto& subview : candidate->subviews())
                pending.push_back(subview);
        }
        return nullptr;
    }

    std::shared_ptr<platform::Button> button(const std::string& label) const
    {
        return std::dynamic_pointer_cast<platform::Button>(find(label));
    }

    bool press(const std::string& label)
    {
        // False for a missing or disabled button so callers can assert on it; the action is sent
        // straight to the control, so no hit-testing takes place.
        auto control = button(label);
        if (!control || !control->isEnabled())
            return false;
        control->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        return true;
    }

    std::string title() const
    {
        // The "Position" label carries the "n of m" text; a placeholder is returned when it is
        // absent so comparisons fail with a readable value.
        auto label = std::dynamic_pointer_cast<platform::Label>(find("Position"));
        return label ? label->text() : "<no title>";
    }

    double barsAlpha() const
    {
        // The navigation bar and toolbar must fade together; the toolbar's alpha stands for both.
        const double toolbar = slide->mToolBar()->alpha();
        EXPECT_EQ(navigation->navigationBar().alpha(), toolbar);
        return toolbar;
    }

    // Frames until the viewer rests; the colour at a point of the last one (its centre).
    RGB settledCentre(platform::Point at = { 160, 240 })
    {
        platform::Image last = frame();
        // One frame plus at most 200 more, stopping once the viewer's animation type is Idle, so
        // an animation that never ends stops the loop instead of hanging it.
        for (int i = 0; i < 200 && slide->mPhotoViewer()->mAnimationType() != NXMediaViewer::Idle; ++i)
            last = frame();
        return pixelAt(last, at.x, at.y);
    }

    // JPEG keeps a flat colour within a step or two.
    static bool near(const RGB& seen, const RGB& expected)
    {
        // Every channel must be within 6 of the expected one; a channel off by 7 fails.
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (std::abs(int(seen[i]) - int(expected[i])) > 6)
                return false;
        return true;
    }

    static void typePassword(const std::string& text)
    {
        // Sets the text of whichever field is editing, as typing would; asserts that one exists.
        auto field = platform::TextField::editingField();
        ASSERT_TRUE(field);
        field->setText(text);
    }

    static std::shared_ptr<AlertView> lastAlert()
    {
        // Null when no alert is shown, else the last one in the list.
        auto shown = AlertView::shownAlerts();
        return shown.empty() ? nullptr : shown.back();
    }

    // Each test gets its own delegate; the plain browser controller is the navigation's root, so
    // leaving the slide screen leaves it on top.
    std::shared_ptr<PelmoAppDelegate> delegate = PelmoAppDelegate::create();
    std::shared_ptr<platform::ViewController> browser = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<QuickRollSlideViewController> slide;
};

TEST_F(QuickRollSlideViewControllerTest, PreviousAndNextStopAtTheEndsOfTheList)
{
    struct Case {
        int count, index;
        bool previous, next;
        std::string title;
    };
    const Case cases[] = {
        { 1, 0, false, false, "1 of 1" },
        { 3, 0, false, true, "1 of 3" },
        { 3, 1, true, true, "2 of 3" },
        { 3, 2, true, false, "3 of 3" },
    };
    // created carries over between cases, so photos add up: the three-photo cases add two red
    // photos once and then reuse them.
    int created = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        for (; created < c.count; ++created)
            photo(red);
        // Enabled state and title are checked at each end of the list and in the middle.
        open(c.index);
        EXPECT_EQ(button("Previous")->isEnabled(), c.previous);
        EXPECT_EQ(button("Next")->isEnabled(), c.next);
        EXPECT_EQ(title(), c.title);
        // Removed before the next open so later searches see only the new screen.
        navigation->view()->removeFromSuperview();
    }

    // Stepping shows each medium in turn, read back from the frame; the ends hold.
    photo(blue);
    // With the three reds kept, the list reads red, green, blue, red, red, red, six in all.
    photo(green);
    photo(red);
    open(0);
    // Previous at index 0 leaves the index unchanged.
    slide->previousAction();
    EXPECT_EQ(slide->mPhotoViewer()->mImageIndex(), 0);
    EXPECT_TRUE(near(settledCentre(), red));
    const RGB expected[] = { green, blue, red };
    // Five steps take the index from 1 to 5 and the title from "2 of 6" to "6 of 6"; colours are
    // read only at index 1 (green) and index 2 (blue), through expected[index - 1].
    for (int step = 0; step < 5; ++step) {
        slide->nextAction();
        const int index = std::min(step + 1, 5);
        EXPECT_EQ(slide->mPhotoViewer()->mImageIndex(), index);
        EXPECT_EQ(title(), std::to_string(index + 1) + " of 6");
        if (index < 3) {
            EXPECT_TRUE(near(settledCentre(), expected[index - 1]));
        }
    }
    // At index 5, the last, Next is disabled.
    EXPECT_FALSE(button("Next")->isEnabled());
}

TEST_F(QuickRollSlideViewControllerTest, BarsFadeOnTheirOwnAndATapBringsThemBack)
{
    photo(red);
    photo(green);
    open(0);
    // Shown on opening, still shown at 3.9 seconds and gone by 4.1, so they hide after about four
    // seconds.
    EXPECT_EQ(barsAlpha(), 1.0);
    platform::RunLoop::current().runFor(3.9);
    EXPECT_EQ(barsAlpha(), 1.0);
    platform::RunLoop::current().runFor(0.2);
    EXPECT_EQ(barsAlpha(), 0.0);

    // A tap counts only once no second tap follows it.
    window->tap({ 160, 240 });
    // Right after a single tap nothing changes; 0.3 seconds later, with no second tap, the bars
    // return, and they fade again by 4.1 seconds.
    EXPECT_EQ(barsAlpha(), 0.0);
    platform::RunLoop::current().runFor(0.3);
    EXPECT_EQ(barsAlpha(), 1.0);
    platform::RunLoop::current().runFor(4.1);
    EXPECT_EQ(barsAlpha(), 0.0);

    // Moving on hides them three seconds later, not four.
    window->tap({ 160, 240 });
    platform::RunLoop::current().runFor(0.3);
    // After Next they are still shown at 2.9 seconds and gone by 3.1.
    ASSERT_TRUE(press("Next"));
    platform::RunLoop::current().runFor(2.9);
    EXPECT_EQ(barsAlpha(), 1.0);
    platform::RunLoop::current().runFor(0.2);
    EXPECT_EQ(barsAlpha(), 0.0);

    // The open option strip keeps them; closing it hides them four seconds later.
    window->tap({ 160, 240 });
    platform::RunLoop::current().runFor(0.3);
    ASSERT_TRUE(press("Options"));
    EXPECT_TRUE(find("Options Strip"));
    // Ten seconds with the strip open do not hide them.
    platform::RunLoop::current().runFor(10);
    EXPECT_EQ(barsAlpha(), 1.0);
    ASSERT_TRUE(press("Options"));
    EXPECT_FALSE(find("Options Strip"));
    platform::RunLoop::current().runFor(4.1);
    EXPECT_EQ(barsAlpha(), 0.0);
}

TEST_F(QuickRollSlideViewControllerTest, OpenedFromThePlayButtonTheBarsStartHidden)
{
    photo(red);
    // Opened with the bars hidden, Options leaves the strip closed; a single tap and 0.3 seconds
    // bring the bars back, and they fade as usual.
    open(0, false);
    EXPECT_EQ(barsAlpha(), 0.0);
    ASSERT_TRUE(press("Options"));
    EXPECT_FALSE(find("Options Strip")) << "no strip without the bars";
    window->tap({ 160, 240 });
    platform::RunLoop::current().runFor(0.3);
    EXPECT_EQ(barsAlpha(), 1.0);
    platform::RunLoop::current().runFor(4.1);
    EXPECT_EQ(barsAlpha(), 0.0);
}

TEST_F(QuickRollSlideViewControllerTest, DeletingShowsTheNextMediumThePreviousAtTheEndAndLeavesWithTheLast)
{
    struct Case {
        int index;
        std::string title;
        RGB shown;
    };
    // Listed red, green, blue.
    const Case cases[] = {
        { 1, "2 of 2", blue },
        { 2, "2 of 2", green },
    };
    // Each case starts from an empty store: three photos made blue, green, red list as red, green,
    // blue, and the two left are deleted at the end of the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const std::int64_t ids[] = { photo(blue), photo(green), photo(red) };
        open(c.index);
        ASSERT_TRUE(press("Delete"));
        auto alert = lastAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Selected photo(s) will be deleted from Vudod Uviz");
        ASSERT_TRUE(alert->pressButtonWithTitle("Delete"));
        // ids[2 - index] maps a list index to its id: index 1 is ids[1], the green one, and index
        // 2 is ids[0], the blue one.
        EXPECT_EQ(store()->getMediaforID(ids[2 - c.index]), nullptr);
        // Deleting index 1 brings the following blue photo into place as 2 of 2; deleting index 2,
        // the end, shows the previous green one.
        EXPECT_EQ(title(), c.title);
        EXPECT_TRUE(near(settledCentre(), c.shown));
        // The screen stays on top while media remain.
        EXPECT_EQ(navigation->topViewController(), slide);
        navigation->view()->removeFromSuperview();
        std::vector<std::int64_t> left;
        for (auto mediaId : ids)
            if (store()->getMediaforID(mediaId))
                left.push_back(mediaId);
        EXPECT_EQ(left.size(), 2u);
        ASSERT_TRUE(store()->deleteMediasInArray(left));
    }
    // Read through sqlite3 so the deletes are checked in the database file itself, not only in the
    // store.
    const auto rows = pelmo::test::runProgram(
        { "sqlite3", VKDatabaseInterface::databasePath().string(), "SELECT COUNT(*) FROM Photos" });
    EXPECT_EQ(rows, "0\n");

    // The only medium: back to the browser.
    const auto only = photo(red);
    open(0);
    ASSERT_TRUE(press("Delete"));
    // Cancel leaves the medium in place; a second Delete, confirmed, removes the only one, and 0.1
    // seconds later the navigation is back at the browser with an empty list.
    ASSERT_TRUE(lastAlert()->pressButtonWithTitle("Cancel"));
    EXPECT_TRUE(store()->getMediaforID(only));
    ASSERT_TRUE(press("Delete"));
    ASSERT_TRUE(lastAlert()->pressButtonWithTitle("Delete"));
    platform::RunLoop::current().runFor(0.1);
    EXPECT_EQ(navigation->topViewController(), browser);
    EXPECT_EQ(list()->numberOfPhotos(), 0);
}

TEST_F(QuickRollSlideViewControllerTest, DeletingAVideoAsksAboutAVideo)
{
    const auto videoId = video();
    photo(red);
    // Listed newest first: the photo, then the video.
    const std::pair<int, const char*> questions[] = { { 1, "Selected video(s) will be deleted from Vudod Uviz" },
        { 0, "Selected photo(s) will be deleted from Vudod Uviz" } };
    // Each index is opened, its question checked and the alert cancelled, so the video is still
    // stored afterwards.
    for (const auto& [index, question] : questions) {
        SCOPED_TRACE(index);
        open(index);
        ASSERT_TRUE(press("Delete"));
        ASSERT_TRUE(lastAlert());
        EXPECT_EQ(lastAlert()->message(), question);
        ASSERT_TRUE(lastAlert()->pressButtonWithTitle("Cancel"));
        navigation->view()->removeFromSuperview();
    }
    EXPECT_TRUE(store()->getMediaforID(videoId));
}

TEST_F(QuickRollSlideViewControllerTest, LockingNeedsAPasswordAndUnlockingTheRightOne)
{
    const auto mediaId = photo(red);
    open(0);
    auto medium = store()->getMediaforID(mediaId);

    // Without a password, Lock shows an alert and leaves the medium unlocked.
    ASSERT_TRUE(press("Options"));
    ASSERT_TRUE(press("Lock"));
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->message(), "Please set a Password in Settings");
    EXPECT_FALSE(medium->getLockedState());

    ASSERT_TRUE(VKLockPassword::set("4321"));
    // With a password set, Lock locks the medium and the frame no longer shows red; the strip is
    // then opened again to check which options are disabled.
    ASSERT_TRUE(press("Options"));
    ASSERT_TRUE(press("Lock"));
    EXPECT_TRUE(medium->getLockedState());
    EXPECT_FALSE(near(settledCentre(), red)) << "the lock picture stands in";
    ASSERT_TRUE(press("Options"));
    for (const char* disabled : { "Share", "Geotag", "Sync" })
        EXPECT_FALSE(button(disabled)->isEnabled()) << disabled;
    EXPECT_FALSE(button("Delete")->isEnabled());

    // Wrong and empty passwords keep it locked and the panel open.
    ASSERT_TRUE(press("Unlock"));
    // Unlock opens the password panel, and Edit is disabled while it is up.
    ASSERT_TRUE(find("Password Panel"));
    EXPECT_FALSE(button("Edit")->isEnabled());
    // A wrong code, an empty one and the right code with a digit appended each leave the medium
    // locked, the panel open and the field cleared.
    for (const char* typed : { "1234", "", "43210" }) {
        typePassword(typed);
        ASSERT_TRUE(press("Unlock"));
        EXPECT_TRUE(medium->getLockedState()) << typed;
        EXPECT_TRUE(find("Password Panel"));
        EXPECT_TRUE(platform::TextField::editingField()->text().empty());
    }
    // The right code unlocks at once; the panel is gone after 0.1 seconds, Edit is enabled again
    // and the red picture is back.
    typePassword("4321");
    ASSERT_TRUE(press("Unlock"));
    EXPECT_FALSE(medium->getLockedState());
    platform::RunLoop::current().runFor(0.1);
    EXPECT_FALSE(find("Password Panel"));
    EXPECT_TRUE(button("Edit")->isEnabled());
    EXPECT_TRUE(near(settledCentre(), red));
}

TEST_F(QuickRollSlideViewControllerTest, EditingALockedPhotoAsksForThePasswordThenOpensTheEditor)
{
    ASSERT_TRUE(VKLockPassword::set("4321"));
    const auto mediaId = photo(red);
    // Locked through the store before opening, so the screen starts on a locked medium.
    ASSERT_TRUE(store()->lockMediasInArrayWithState({ mediaId }, true));
    open(0);

    // Edit marks the screen as editing and asks for the password; Cancel closes the panel without
    // presenting anything.
    ASSERT_TRUE(press("Edit"));
    EXPECT_TRUE(slide->mIsForEditing());
    ASSERT_TRUE(find("Password Panel"));
    ASSERT_TRUE(press("Cancel"));
    platform::RunLoop::current().runFor(0.1);
    EXPECT_FALSE(find("Password Panel"));
    EXPECT_EQ(navigation->modalViewController(), nullptr);

    // With the right code, the editor opens inside a presented navigation controller for this
    // photo, marked as opened from the browser, and the photo is left unlocked.
    ASSERT_TRUE(press("Edit"));
    typePassword("4321");
    ASSERT_TRUE(press("Unlock"));
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(navigation->modalViewController());
    ASSERT_TRUE(presented);
    auto editor = std::dynamic_pointer_cast<VKEditController>(presented->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mActivePhotoId(), mediaId);
    EXPECT_EQ(editor->mParentNavigator(), VKEditParentBrowser);
    EXPECT_FALSE(store()->getMediaforID(mediaId)->getLockedState());
}

// Each covering screen opens over a snapshot of the picture, for the photo or video shown.
TEST_F(QuickRollSlideViewControllerTest, EditShareAndGeotagOpenTheirScreensForThePhotoOrVideoShown)
{
    // The video is made first, so the photo is at index 0 and the video at index 1.
    const auto videoId = video();
    const auto photoId = photo(red);
    open(0);
    // Presses the option first when one is given, which opens the strip, then the label. The slide
    // view's layer must keep its snapshot contents while covered. Returns the top of the presented
    // navigation, or null.
    auto covering = [&](const char* option, const char* label) {
        if (option) {
            EXPECT_TRUE(press(option));
        }
        EXPECT_TRUE(press(label)) << label;
        auto presented = std::dynamic_pointer_cast<platform::NavigationController>(navigation->modalViewController());
        EXPECT_TRUE(slide->view()->layer().contents()) << "the snapshot stays in place";
        return presented ? presented->topViewController() : nullptr;
    };
    // Dismisses without animation and expects the GL view shown and animating again, then draws a
    // frame.
    auto back = [&] {
        navigation->dismissModalViewController(false);
        EXPECT_FALSE(view->isHidden());
        EXPECT_TRUE(view->isAnimating());
        frame();
    };

    auto editor = std::dynamic_pointer_cast<VKEditController>(covering(nullptr, "Edit"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mActivePhotoId(), photoId);
    back();
    auto share = std::dynamic_pointer_cast<ShareViewController>(covering("Options", "Share"));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->sharedMediaIds(), (std::vector<std::int64_t> { photoId }));
    back();
    auto map = std::dynamic_pointer_cast<VKGeoCodingViewController>(covering("Options", "Geotag"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->mPhotoID(), photoId);
    EXPECT_FALSE(map->mIsEditAllowed());
    EXPECT_TRUE(map->navigationController()->isNavigationBarHidden());
    EXPECT_EQ(map->navigationController()->modalTransitionStyle(), platform::ModalTransitionStyle::FlipHorizontal);
    back();

    // Next moves to the video, whose Edit and Share open the video screens instead.
    ASSERT_TRUE(press("Next"));
    auto videoScreen = std::dynamic_pointer_cast<VKVideoEditController>(covering(nullptr, "Edit"));
    ASSERT_TRUE(videoScreen);
    EXPECT_EQ(videoScreen->mActiveVideoId(), videoId);
    EXPECT_EQ(videoScreen->mRootNavigator(), 1);
    back();
    auto videoShare = std::dynamic_pointer_cast<VKVideoShareController>(covering("Options", "Share"));
    ASSERT_TRUE(videoShare);
    EXPECT_EQ(videoShare->mActivePhotoId(), videoId);
}

TEST_F(QuickRollSlideViewControllerTest, ExportWritesTheMediumIntoTheAlbumBehindTheProgressOverlay)
{
    const auto mediaId = photo(green);
    open(0);
    ASSERT_TRUE(press("Options"));
    // While exporting, the progress overlay is up, the application ignores touches, the GL view
    // stops animating and the listed buttons are disabled; the medium's state 0 reads 2 at once.
    ASSERT_TRUE(press("Sync"));
    ASSERT_TRUE(find("Sync Progress"));
    auto& application = platform::Application::shared();
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    EXPECT_FALSE(view->isAnimating());
    for (const char* disabled : { "Previous", "Next", "Edit", "Vudod Uviz" })
        EXPECT_FALSE(button(disabled)->isEnabled()) << disabled;
    EXPECT_EQ(store()->getMediaforID(mediaId)->getMediaState(0), 2) << "marked at once";

    // One second of virtual time finishes the export: the overlay goes, touches and animation
    // resume, and the album holds one 64 by 48 image.
    platform::RunLoop::current().runFor(1.0);
    EXPECT_FALSE(find("Sync Progress"));
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    EXPECT_TRUE(view->isAnimating());
    EXPECT_TRUE(button("Edit")->isEnabled());
    EXPECT_TRUE(button("Vudod Uviz")->isEnabled());
    const auto items = platform::PhotoAlbum::items();
    ASSERT_EQ(items.size(), 1u);
    auto exported = platform::Image::fromFile(items[0].path);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->size(), (platform::Size { 64, 48 }));
    EXPECT_EQ(store()->getMediaforID(mediaId)->getMediaState(0), 2);

    // A second export runs the same way.
    ASSERT_TRUE(press("Options"));
    ASSERT_TRUE(press("Sync"));
    platform::RunLoop::current().runFor(1.0);
    EXPECT_FALSE(find("Sync Progress"));
    EXPECT_EQ(platform::PhotoAlbum::items().size(), 2u);
}

TEST_F(QuickRollSlideViewControllerTest, AVideosPlayButtonPlaysItFullScreenAndStopsTheCameraWithoutVideoCapture)
{
    photo(red);
    video();
    // The shared camera controller is set up and running, so the test can see whether playing
    // stops its capture session.
    auto camera = VKAVFoundationController::sharedAVController();
    camera->createImagePickerWithViewType(nullptr, kUTTypeImage);
    camera->startRunning();
    auto session = camera->mCaptureSession();
    for (bool videoCapture : { true, false }) {
        SCOPED_TRACE(videoCapture);
        // Each pass tells the device whether video capture is available, then opens the video at
        // index 0, listed first as the newest.
        platform::Device::current().setVideoCaptureAvailable(videoCapture);
        open(0);
        // Sampled left of the centre, where the frame shows the video's yellow picture.
        EXPECT_TRUE(near(settledCentre({ 40, 240 }), yellow));
        // A single tap at the centre hides the play button at once; 0.3 seconds later a
        // full-screen player is presented with aspect-fill scaling and the button is drawn again.
        window->tap({ 160, 240 });
        EXPECT_FALSE(slide->mPhotoViewer()->mDrawPlayButton());
        platform::RunLoop::current().runFor(0.3);
        auto player = std::dynamic_pointer_cast<platform::MoviePlayerViewController>(navigation->modalViewController());
        ASSERT_TRUE(player);
        EXPECT_EQ(player->moviePlayer().scalingMode(), platform::MovieScalingMode::AspectFill);
        EXPECT_TRUE(slide->mPhotoViewer()->mDrawPlayButton());
        // The capture session keeps running only when the device has video capture.
        EXPECT_EQ(session->isRunning(), videoCapture) << "the camera rests while a movie plays";
        // The movie's two seconds start once the player has slid up.
        platform::RunLoop::current().runFor(2.5);
        // Once the movie ends, the player is gone, the session is running again and the GL view is
        // shown.
        EXPECT_EQ(navigation->modalViewController(), nullptr);
        EXPECT_TRUE(session->isRunning());
        EXPECT_FALSE(view->isHidden());
        navigation->view()->removeFromSuperview();
    }
}

TEST_F(QuickRollSlideViewControllerTest, BeforeSystemFourAVideoPlaysEmbeddedWithTouchesHeldUntilItIsLoaded)
{
    // A system version below 4 makes playVideo play in place instead of presenting a player.
    platform::Device::current().setSystemVersion("3.1.3");
    video();
    open(0);
    slide->playVideo();
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    // Touches are ignored until the movie has loaded, here within 0.1 seconds.
    EXPECT_TRUE(platform::Application::shared().isIgnoringInteractionEvents());
    platform::RunLoop::current().runFor(0.1);
    EXPECT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    // The play button is cleared by hand so its return after the two-second movie can be seen.
    slide->mPhotoViewer()->setMDrawPlayButton(false);
    platform::RunLoop::current().runFor(2.0);
    EXPECT_TRUE(slide->mPhotoViewer()->mDrawPlayButton()) << "back once the movie ended";
}

TEST_F(QuickRollSlideViewControllerTest, SwipePinchAndDoubleTapReachTheViewerThroughTheScreen)
{
    photo(blue);
    photo(green);
    photo(red);
    open(0);
    // Multiple touch is on while the screen is shown and off after leaving it.
    EXPECT_TRUE(view->isMultipleTouchEnabled());
    EXPECT_TRUE(near(settledCentre(), red));

    // A swipe to the left slides the next medium in.
    window->touchDown({ 260, 240 });
    // The finger starts at x 260 and moves 50 points left every 0.02 seconds, to 210, 160, 110 and
    // 60, drawing a frame at each step: 200 points in 0.08 seconds.
    for (int i = 1; i <= 4; ++i) {
        platform::RunLoop::current().runFor(0.02);
        window->touchMove({ 260.0 - 50 * i, 240 });
        frame();
    }
    window->touchUp({ 60, 240 });
    EXPECT_TRUE(near(settledCentre(), green));
    EXPECT_EQ(slide->mPhotoViewer()->mImageIndex(), 1);
    EXPECT_EQ(title(), "2 of 3");

    // Two fingers apart make the picture wider than fitted.
    const double fitted = slide->mPhotoViewer()->mOriginalDisaplayRect().width();
    // Fingers at 140 and 180 move 10 points apart each step, ending at 90 and 230, 140 points
    // apart instead of 40.
    window->touchDown(0, { 140, 240 });
    window->touchDown(1, { 180, 240 });
    for (int i = 1; i <= 5; ++i) {
        platform::RunLoop::current().runFor(0.02);
        window->touchMove({ { 0, { 140.0 - 10 * i, 240 } }, { 1, { 180.0 + 10 * i, 240 } } });
    }
    // The width is compared with the fitted width read before the pinch.
    EXPECT_GT(slide->mPhotoViewer()->mDisaplayRect().width(), fitted + 50);
    window->touchUp({ { 0, { 90, 240 } }, { 1, { 230, 240 } } });
    settledCentre();

    // A double tap zooms to three times, a second back to the fitted size.
    for (double zoom : { 1.0, 0.0 }) {
        // A second's pause before each pair keeps it from joining the previous taps; the expected
        // zoom factor is 1.0 after the first pair and 0.0 after the second.
        platform::RunLoop::current().runFor(1.0);
        window->tap({ 160, 240 });
        window->tap({ 160, 240 });
        settledCentre();
        EXPECT_EQ(slide->mPhotoViewer()->mZoomFactor(), zoom);
    }

    // goBack pops to the browser within 0.1 seconds and leaves the GL view with multiple touch off
    // and not animating.
    slide->goBack();
    platform::RunLoop::current().runFor(0.1);
    EXPECT_EQ(navigation->topViewController(), browser);
    EXPECT_FALSE(view->isMultipleTouchEnabled());
    EXPECT_FALSE(view->isAnimating());
}

}
