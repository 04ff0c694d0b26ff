/*
 * Drives the quick-roll media browser and the burst review through a shared fixture, checking what
 * a person sees on screen. Browser tests cover which toolbar buttons are enabled for a selection
 * and how kind and tag filters narrow the list and survive a later visit. They also check that the
 * options screen reuses the browser's grid and its loaded textures, and that thumbnails stay
 * matched to their media when a background save adds one. Burst-review tests build their own
 * review over the camera screen with unsaved photos, then check leaving, deleting and saving,
 * reading saved image sizes with ffprobe.
 */
#include "QuickRollFixture.h"

#include "Classes/MediaBrowser/NXMediaBrowser.h"
#include "Classes/Model/BGPhotoInfo.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/OpenGL/NXMedia.h"
#include "Classes/QuickRoll/QuickRollToolbar.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/SegmentedControl.h"

#include <map>
#include <set>

namespace {

using IDs = std::vector<std::int64_t>;

// The list index of a medium in the browser list.
long indexOf(std::int64_t mediaId)
{
    // The shared list follows the current kind and tag filter, so the index is the medium's
    // position as shown now; a medium that is not listed, or an entry that is not an NXMedia,
    // gives -1.
    auto list = NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
    for (long index = 0; index < list->numberOfPhotos(); ++index) {
        auto item = std::dynamic_pointer_cast<NXMedia>(list->mediaAtIndex(index));
        if (item && item->mMedia()->getPrimaryID() == mediaId)
            return index;
    }
    return -1;
}

}

class QuickRollScreen : public QuickRollFixture {
protected:
    std::int64_t addVideo()
    {
        // Gives the new video a 64 x 48 medium image before returning its primary ID, the key
        // indexOf matches against.
        auto video = VKDataSource::sharedDataSource()->createVideoWithURLPath(makeMovie("clip.mov"));
        EXPECT_TRUE(video);
        EXPECT_TRUE(
            video->saveMediumImage(*platform::BitmapContext::createImageContext({ 64, 48 }, true, 1.0)->makeImage()));
        return video->mPrimaryId();
    }

    bool enabled(const std::string& name) const
    {
        // A button the toolbar does not show counts as disabled, so a case can ask for "Unlock" or
        // "Lock" by name and fail when the other title is up.
        auto found = button(name);
        return found && found->isEnabled();
    }
};

TEST_F(QuickRollScreen, OptionsToolbarFollowsTheSelection)
{
    // Three photos and a video, with L locked before the browser opens, so the browser starts with
    // one locked medium among the four counted in the "n of 4" title.
    std::map<char, std::int64_t> media { { 'A', addPhoto() }, { 'B', addPhoto() }, { 'V', addVideo() },
        { 'L', addPhoto() } };
    VKDataSource::sharedDataSource()->lockMediasInArrayWithState({ media['L'] }, true);
    openBrowser();
    openOptions();

    struct Case {
        std::string selection;
        bool share, sync, lock, trash;
        // The lock button unlocks after the selection (all selected media locked).
        bool unlocks;
    };
    const std::vector<Case> cases {
        { "", false, false, false, false, false },
        { "A", true, true, true, true, false },
        { "AB", true, true, true, true, false },
        { "V", true, true, true, true, false },
        { "AV", false, true, true, true, false },
        { "L", false, false, true, false, true },
        // A mixed selection leaves the lock button as the locked medium set it.
        { "LA", false, false, false, false, true },
    };
    // Each case taps its media in order to select them and taps them again afterwards to deselect,
    // so every case starts from an empty selection; e.g. "LA" selects the locked photo first,
    // shows "2 of 4", then clears both.
    for (const auto& c : cases) {
        for (char name : c.selection)
            tapMedium(indexOf(media[name]));
        SCOPED_TRACE("selection " + c.selection);
        EXPECT_EQ(enabled("Share"), c.share);
        EXPECT_EQ(enabled("Sync"), c.sync);
        // The lock button's title depends on the selection, so the name looked up follows unlocks,
        // and mIsLock must be its opposite.
        EXPECT_EQ(enabled(c.unlocks ? "Unlock" : "Lock"), c.lock);
        EXPECT_EQ(enabled("Trash"), c.trash);
        EXPECT_EQ(top()->mIsLock(), !c.unlocks);
        EXPECT_EQ(top()->mTitleLabel()->text(), std::to_string(c.selection.size()) + " of 4");
        for (char name : c.selection)
            tapMedium(indexOf(media[name]));
    }
}

TEST_F(QuickRollScreen, NormalToolbarNeedsAMediumForPlayAndSharing)
{
    // With an empty library, Play and sharing need a medium while Options does not; the browser is
    // closed and opened again after a photo is added, so the toolbar is checked on a fresh
    // opening.
    openBrowser();
    EXPECT_FALSE(enabled("Play"));
    EXPECT_FALSE(enabled("WiFi/FTP"));
    EXPECT_TRUE(enabled("Options"));
    browserNavigation->dismissModalViewController(false);
    addPhoto();
    openBrowser();
    EXPECT_TRUE(enabled("Play"));
    EXPECT_TRUE(enabled("WiFi/FTP"));
}

// The segments of the kind filter whose title is drawn in the title blue.
std::vector<int> blueSegments(platform::SegmentedControl& filter)
{
    // Rendering at scale 1.0 makes segment rects in points match pixel coordinates, each pixel
    // being four bytes of which the first three are tested; a failed render ends the loop at once
    // and gives no segments.
    const auto picture = platform::Compositor::renderView(filter, 1.0);
    std::vector<int> blue;
    for (int segment = 0; picture && segment < filter.numberOfSegments(); ++segment) {
        const auto rect = filter.rectForSegmentAtIndex(segment);
        bool found = false;
        // Scanning a segment stops at its first matching pixel, so a segment counts once whatever
        // the size of its title.
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()) && !found; ++y) {
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()) && !found; ++x) {
                const auto* p = picture->pixels().row(y) + 4 * x;
                found = p[0] < 40 && p[1] > 180 && p[2] > 220;
            }
        }
        if (found)
            blue.push_back(segment);
    }
    return blue;
}

TEST_F(QuickRollScreen, FiltersByKindAndTagAndKeepsThemButNotTheSelectionAcrossVisits)
{
    const auto photo = addPhoto();
    addPhoto();
    addVideo();
    VKDataSource::sharedDataSource()->addTagToMedia("beach", photo);
    openBrowser();
    // Titles count all media, then photos, then videos, and only the All segment starts blue.
    EXPECT_EQ(browser->filterTitles(), (std::vector<std::string> { "All(3)", "Photos(2)", "Videos(1)" }));
    EXPECT_EQ(list()->numberOfPhotos(), 3);
    EXPECT_EQ(blueSegments(*browser->mSelectOptins()), std::vector<int> { 0 });

    // Setting the index from code does not run the control's action, so ValueChanged is sent by
    // hand to make the browser filter to videos, leaving only the one video.
    browser->mSelectOptins()->setSelectedSegmentIndex(2);
    browser->mSelectOptins()->sendActionsForControlEvents(platform::ControlEvents::ValueChanged);
    EXPECT_EQ(blueSegments(*browser->mSelectOptins()), std::vector<int> { 2 });
    EXPECT_EQ(list()->numberOfPhotos(), 1);
    EXPECT_TRUE(list()->mediaAtIndex(0)->isVideo());

    tapNamed("Search");
    // The delegate call follows setText so the tag filter applies; counts now cover only the
    // medium tagged beach, while the list keeps the Videos segment and so shows nothing.
    browser->mSearchBar()->setText("beach");
    browser->searchBarTextDidChange(*browser->mSearchBar(), "beach");
    EXPECT_EQ(browser->filterTitles(), (std::vector<std::string> { "All(1)", "Photos(1)", "Videos(0)" }));
    EXPECT_EQ(list()->numberOfPhotos(), 0) << "no video has the tag";

    // A tag no medium has zeroes every count.
    browser->searchBarTextDidChange(*browser->mSearchBar(), "sunset");
    EXPECT_EQ(browser->filterTitles(), (std::vector<std::string> { "All(0)", "Photos(0)", "Videos(0)" }));

    // The next visit keeps kind and tag; a selection made in options mode is gone.
    browser->searchBarTextDidChange(*browser->mSearchBar(), "beach");
    browser->mSelectOptins()->setSelectedSegmentIndex(1);
    browser->mSelectOptins()->sendActionsForControlEvents(platform::ControlEvents::ValueChanged);
    // Beach photos are filtered, then the single photo is selected in options mode before the
    // browser is closed and reopened.
    openOptions();
    tapMedium(0);
    EXPECT_EQ(list()->numberOfSelectedMedias(), 1);
    browserNavigation->dismissModalViewController(false);
    openBrowser();
    EXPECT_EQ(list()->mMediaType(), 1);
    EXPECT_EQ(list()->mTagString(), std::optional<std::string>("beach"));
    EXPECT_EQ(browser->mSelectOptins()->selectedSegmentIndex(), 1);
    EXPECT_EQ(list()->numberOfSelectedMedias(), 0);
    EXPECT_EQ(list()->numberOfPhotos(), 1);
}

TEST_F(QuickRollScreen, OptionsScreenSharesTheGridAndItsTexturesUntilTheBrowserCloses)
{
    for (int i = 0; i < 3; ++i)
        addPhoto();
    openBrowser();
    platform::RunLoop::main().runFor(0.1);
    // The grid is kept to check identity: the options screen must show this same object, and its
    // three textures must stay loaded across each run-loop turn below.
    const auto grid = browser->mMediaBrowser();
    ASSERT_EQ(grid->loadedTextureCount(), 3U);
    openOptions();
    EXPECT_EQ(top()->mMediaBrowser(), grid);
    platform::RunLoop::main().runFor(0.1);
    EXPECT_EQ(grid->loadedTextureCount(), 3U);
    tapNamed("Vudod Uviz");
    EXPECT_EQ(top(), browser);
    platform::RunLoop::main().runFor(0.1);
    EXPECT_EQ(grid->loadedTextureCount(), 3U);
    // Leaving for the camera closes the browser, and the grid then holds no textures.
    tapNamed("Camera");
    EXPECT_FALSE(camera->modalViewController());
    EXPECT_EQ(grid->loadedTextureCount(), 0U);
}

// Every cell shows its own medium's colour, read back from the shared view, before and after a
// background save puts a new photo first in the list while the grid is on screen.
TEST_F(QuickRollScreen, ABackgroundSaveArrivingWhileTheGridShowsKeepsEveryThumbnailInItsCell)
{
    const std::vector<platform::Color> colours { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 } };
    std::map<std::int64_t, platform::Color> colourOf;
    for (const auto& colour : colours)
        colourOf[addPhoto(colour)] = colour;
    openBrowser();

    // A fatal assertion inside this lambda only returns from the lambda, so a missing frame or
    // rect skips the remaining cells but the test goes on. Each cell's centre in points is scaled
    // to frame pixels, and its first three channels must be within 40 of the expected colour times
    // 255; e.g. a red cell expects about 255, 0, 0.
    auto expectCellsShowTheirMedia = [&](const std::string& when) {
        platform::RunLoop::main().runFor(0.1);
        const auto frame = PelmoAppDelegate::imageFromGLView();
        ASSERT_TRUE(frame);
        for (long index = 0; index < list()->numberOfPhotos(); ++index) {
            auto item = std::dynamic_pointer_cast<NXMedia>(list()->mediaAtIndex(index));
            const auto rect = browser->mMediaBrowser()->thumbnailRectForIndex(index);
            ASSERT_TRUE(rect);
            const int x = static_cast<int>((rect->origin.x + rect->size.width / 2) * frame->scale());
            const int y = static_cast<int>((rect->origin.y + rect->size.height / 2) * frame->scale());
            const auto* pixel = frame->pixels().row(y) + 4 * x;
            const auto want = colourOf[item->mMedia()->getPrimaryID()];
            const double channels[] { want.red, want.green, want.blue };
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[channel], channels[channel] * 255, 40) << when << ", cell " << index;
        }
    };
    expectCellsShowTheirMedia("before the save");

    auto context = platform::BitmapContext::createImageContext({ 64, 48 }, true, 1.0);
    context->setFillColor({ 1, 1, 0, 1 });
    context->fillRect({ 0, 0, 64, 48 });
    const auto yellow = *context->makeImage();
    // A yellow 64 x 48 image with its JPEG data and a resolution value is saved on the photo
    // background operations; the main loop then runs until the list reaches four entries or the
    // wait of 60 ends.
    BGPhotoInfo info { { std::string(BGPhotoImageKey), yellow },
        { std::string(BGPhotoImageDataKey), yellow.jpegData(0.9) },
        { std::string(BGPhotoResolutionKey), platform::Value::fromShort(2) } };
    VKBGOperations::sharedPhotoOperations()->addOperationToQ(std::make_shared<platform::Operation>(
        [info] { VKDataSource::sharedDataSource()->createPhotoInBGWithInfo(info); }));
    ASSERT_TRUE(pelmo::test::runMainUntil([] { return list()->numberOfPhotos() == 4; }, 60));
    // The new photo is taken to be first in getAll and is expected yellow from here on.
    colourOf[VKDataSource::sharedDataSource()->getAll().front()] = { 1, 1, 0, 1 };
    expectCellsShowTheirMedia("after the save");
}

class BurstReview : public QuickRollFixture {
protected:
    // A burst's review with `count` photos of 640 x 480 held unsaved, as the camera opens it.
    void openReview(int count)
    {
        // Each photo is added and passed to preProcessPhoto, and pending background saves are
        // finished before the review is presented; browser then names the review, as it names the
        // browser in the QuickRollScreen tests.
        auto review = QuickRollViewController::create();
        review->setMDisplayMode(0);
        auto context = platform::BitmapContext::createImageContext({ 640, 480 }, true, 1.0);
        context->setFillColor({ 0.2, 0.4, 0.8, 1 });
        context->fillRect({ 0, 0, 640, 480 });
        const auto picture = *context->makeImage();
        for (int i = 0; i < count; ++i)
            review->preProcessPhoto(VKDataSource::sharedDataSource()->createAndAddPhoto(picture));
        VKBGOperations::sharedPhotoOperations()->finishPendingSaves();
        browserNavigation = platform::NavigationController::create(review);
        browserNavigation->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
        camera->presentModalViewController(browserNavigation, false);
        browser = review;
    }

    // The size of a saved photo's "original.jpg", as an independent tool reads it.
    std::string savedSize(std::int64_t mediaId) const
    {
        // ffprobe prints each stream's width and height as bare CSV, e.g. "640,480\n"; a failed
        // run gives "unreadable", so the comparison fails with a readable value.
        const auto path = VKDataSource::sharedDataSource()->getMediaforID(mediaId)->getAbsouluteMediaPath();
        return pelmo::test::runProgram(
            { "ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", path.string() })
            .value_or("unreadable");
    }
};

TEST_F(BurstReview, LeavingWithUnsavedPhotosAsksAndProceedDeletesThem)
{
    // One saved photo is in the library before the review, so the library holds three media while
    // the review lists only its two.
    const auto kept = addPhoto();
    openReview(2);
    EXPECT_EQ(list()->numberOfPhotos(), 2) << "only the burst's unsaved photos";
    tapNamed("Camera");
    auto sheets = platform::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1U);
    EXPECT_EQ(sheets[0]->title(), "Proceed without saving the photo(s)?");
    ASSERT_TRUE(sheets[0]->pressButtonWithTitle("Cancel"));
    EXPECT_TRUE(camera->modalViewController());
    EXPECT_EQ(VKDataSource::sharedDataSource()->getAll().size(), 3U);

    tapNamed("Camera");
    // Proceed closes the review and deletes both unsaved photos from the library and from the
    // Photos table, leaving only the earlier photo.
    ASSERT_TRUE(platform::ActionSheet::visibleSheets().back()->pressButtonWithTitle("Proceed"));
    EXPECT_FALSE(camera->modalViewController());
    EXPECT_EQ(VKDataSource::sharedDataSource()->getAll(), IDs { kept });
    EXPECT_EQ(sql("select count(*) from Photos"), "1\n");
}

TEST_F(BurstReview, LeavingWithEverythingSavedAsksNothing)
{
    // With no photos there is nothing unsaved, so leaving asks nothing and closes at once.
    openReview(0);
    tapNamed("Camera");
    EXPECT_TRUE(platform::ActionSheet::visibleSheets().empty());
    EXPECT_FALSE(camera->modalViewController());
}

TEST_F(BurstReview, DeletingEveryPhotoClosesTheReview)
{
    openReview(2);
    // Selecting both photos and deleting them through the alert empties the review, which then
    // closes itself.
    tapMedium(0);
    tapMedium(1);
    tapNamed("Trash");
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->message(), "Selected photo(s) will be deleted from Vudod Uviz");
    ASSERT_TRUE(lastAlert()->pressButtonWithTitle("Delete"));
    EXPECT_FALSE(camera->modalViewController());
    EXPECT_EQ(sql("select count(*) from Photos"), "0\n");
}

TEST_F(BurstReview, SavesAtTheResolutionOfTheBackCameraAndFullSizeFromTheFrontOne)
{
    struct Case {
        int swapCameraMode;
        int resolution;
        std::string size;
    };
    // The source is always 640 x 480: with camera mode 1 the resolution index sets the saved size
    // (1 gives 320 x 240, 0 gives 160 x 120), while mode 2 saves full size whatever the index.
    for (const auto& c : { Case { 1, 1, "320,240\n" }, Case { 1, 0, "160,120\n" }, Case { 2, 0, "640,480\n" } }) {
        SCOPED_TRACE("camera " + std::to_string(c.swapCameraMode) + ", resolution " + std::to_string(c.resolution));
        platform::UserDefaults::standard().setIntegerForKey(c.resolution, VKSettingsKeys::ResolutionIndex);
        platform::UserDefaults::standard().setIntegerForKey(c.swapCameraMode, VKSettingsKeys::SwapCameraMode);
        openReview(1);
        tapMedium(0);
        EXPECT_TRUE(button("Save")->isEnabled());
        tapNamed("Save");
        // Saving ignores touches until it ends; 0.2 s of main run loop is enough for that here,
        // and the selection is cleared afterwards.
        EXPECT_TRUE(platform::Application::shared().isIgnoringInteractionEvents());
        platform::RunLoop::main().runFor(0.2);
        EXPECT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
        const auto id = VKDataSource::sharedDataSource()->getAll().front();
        EXPECT_EQ(savedSize(id), c.size);
        EXPECT_EQ(list()->numberOfSelectedMedias(), 0);
        // Each round closes the review and deletes its photo, so the next round's getAll().front()
        // is that round's saved photo.
        browserNavigation->dismissModalViewController(false);
        VKDataSource::sharedDataSource()->deleteMediasInArray({ id });
    }
}
