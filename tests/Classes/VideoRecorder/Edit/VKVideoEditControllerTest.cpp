/*
 * Tests the video edit screen on top of VideoScreenFixture: `open` builds the screen for a video
 * id, records which navigator opened it and presents it, where rootNavigator 1 is the browser case
 * and 0 the camera case. The tests check the title bar and that Done appears only in the browser
 * case, where going back leads, the Options strip and how each action closes it, tag storage in
 * the database, and movie playback with and without video capture and before system version 4.
 */
#include "Classes/VideoRecorder/Edit/VideoScreenFixture.h"

#include "Classes/CaptureController/Common/MediaCaptureInfo.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/ImageEdit/VKGeoCodingViewController.h"
#include "Classes/ImageEdit/VKTagsController.h"
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MoviePlayerViewController.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"

namespace {

class VideoScreenTest : public VideoScreenFixture {
protected:
    // Each call replaces `screen` and `navigation`, so helpers and later steps always see the
    // screen opened last.
    std::shared_ptr<VKVideoEditController> open(std::int64_t videoId, int rootNavigator)
    {
        screen = VKVideoEditController::create();
        screen->preProcessPhoto(videoId);
        screen->setMRootNavigator(rootNavigator);
        navigation = present(screen, rootNavigator == 1);
        return screen;
    }

    // The strip counts as open only when it is shown and the Options button's tag is 1; both must
    // agree.
    bool stripOpen() const { return !screen->mOptionStrip()->isHidden() && screen->mOptionsButton()->tag() == 1; }

    std::string videoTags(std::int64_t videoId) const
    {
        // Tags of one video, sorted, one per line; the expected strings below end in a newline
        // after the last tag.
        return sql("select Tag from Tags join PhotoTagID using (TagID) where PhotoID = " + std::to_string(videoId)
            + " order by Tag");
    }

    std::shared_ptr<VKVideoEditController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(VideoScreenTest, ShowsTheVideosPictureUnderItsTitleWithDoneOnlyWhenTheBrowserOpenedIt)
{
    const auto video = addVideo();
    // Both cases run in one test; the camera dismisses the screen after each so the next open
    // starts from the camera.
    for (int root : { 0, 1 }) {
        SCOPED_TRACE(root);
        open(video->getPrimaryID(), root);
        EXPECT_TRUE(screen->mDisplayImage()->image());
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        EXPECT_EQ(navigation->navigationBar().barStyle(), platform::BarStyle::BlackTranslucent);
        auto title = std::dynamic_pointer_cast<platform::Label>(screen->navigationItem().titleView);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), "Video Edit");
        EXPECT_EQ(title->frame().size.width, 155);
        EXPECT_EQ(static_cast<bool>(screen->navigationItem().rightBarButtonItem), root == 1);
        EXPECT_FALSE(stripOpen());
        camera->dismissModalViewController(false);
    }
}

TEST_F(VideoScreenTest, GoBackReturnsToWhoeverOpenedTheScreen)
{
    const auto video = addVideo();

    open(video->getPrimaryID(), 1);
    // In the browser case Done takes away only the video screen: the browser shows again and is
    // still the camera's modal screen.
    tap("Done");
    EXPECT_EQ(browser->modalViewController(), nullptr) << "the browser shows again";
    EXPECT_EQ(camera->modalViewController(), browser);
    camera->dismissModalViewController(false);

    open(video->getPrimaryID(), 0);
    // In the camera case going back leaves nothing modal over the camera.
    screen->goBack();
    EXPECT_EQ(camera->modalViewController(), nullptr);
}

TEST_F(VideoScreenTest, TheOptionsButtonTogglesTheStripAndEveryActionClosesItFirst)
{
    const auto id = addVideo()->getPrimaryID();
    open(id, 1);
    tap("Options");
    EXPECT_TRUE(stripOpen());
    tap("Options");
    EXPECT_FALSE(stripOpen());

    // Opens the strip, taps one action, and checks that the strip closed and a screen was
    // presented; the caller casts and checks its type.
    auto opened = [&](const char* label) {
        tap("Options");
        EXPECT_TRUE(stripOpen());
        tap(label);
        EXPECT_FALSE(stripOpen()) << label;
        auto presented = navigation->modalViewController();
        EXPECT_TRUE(presented) << label;
        return presented;
    };
    auto tags = std::dynamic_pointer_cast<VKTagsController>(opened("Tags"));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->mPhotoID(), id);
    // The tags screen opens without editing while the geotag screen allows it; both flip
    // horizontally.
    EXPECT_FALSE(tags->mIsEditingAllowed());
    EXPECT_EQ(tags->modalTransitionStyle(), platform::ModalTransitionStyle::FlipHorizontal);
    screen->dismissModalViewController(false);

    auto geotag = std::dynamic_pointer_cast<VKGeoCodingViewController>(opened("Geotag"));
    ASSERT_TRUE(geotag);
    EXPECT_EQ(geotag->mPhotoID(), id);
    EXPECT_TRUE(geotag->mIsEditAllowed());
    EXPECT_EQ(geotag->modalTransitionStyle(), platform::ModalTransitionStyle::FlipHorizontal);
    screen->dismissModalViewController(false);

    auto shareNavigation = std::dynamic_pointer_cast<platform::NavigationController>(opened("Share"));
    ASSERT_TRUE(shareNavigation);
    auto share = std::dynamic_pointer_cast<VKVideoShareController>(shareNavigation->topViewController());
    ASSERT_TRUE(share);
    EXPECT_EQ(share->mActivePhotoId(), id);
    shareNavigation->dismissModalViewController(false);

    // From the browser's video screen, the camera screen takes everything above it away.
    tap("Options");
    // The camera action dismisses everything above the camera, possibly not at once, hence the
    // wait of up to 10 seconds.
    tap("Camera");
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return camera->modalViewController() == nullptr; }, 10.0));
    EXPECT_FALSE(stripOpen());
}

TEST_F(VideoScreenTest, TheTagsEditorsTicksAndNewTagsLandOnTheVideo)
{
    const auto id = addVideo()->getPrimaryID();
    const auto other = addVideo()->getPrimaryID();
    // Beach exists only as a tag; Party is never added, so the editor's list must already offer
    // it.
    ASSERT_TRUE(store()->addTagOnly("Beach"));
    open(id, 0);
    tap("Options");
    tap("Tags");
    auto tags = std::dynamic_pointer_cast<VKTagsController>(navigation->modalViewController());
    ASSERT_TRUE(tags);
    settle();

    // Finds the row by tag name and selects it as a tap would; a tag missing from the list fails
    // the test instead of tapping.
    auto tapRow = [&](const std::string& tag) {
        const auto& list = tags->mTagList();
        for (std::size_t row = 0; row < list.size(); ++row)
            if (list[row].mTagName() == tag)
                return tags->tableViewDidSelectRowAtIndexPath(*tags->mTagsListView(), { 0, static_cast<int>(row) });
        ADD_FAILURE() << "no row " << tag;
    };
    tapRow("Beach");
    tapRow("Party");
    tags->mTagEntryText()->setText("Sunset");
    tags->addTag();
    EXPECT_EQ(videoTags(id), "Beach\nParty\nSunset\n");

    // Selecting a ticked tag again takes it off the video.
    tapRow("Party");
    EXPECT_EQ(videoTags(id), "Beach\nSunset\n");
    // Removing through the edit screen works the same as unticking in the editor.
    screen->removeSelectedTag("Sunset");
    EXPECT_EQ(videoTags(id), "Beach\n");
    // Tags change only on the video shown, never on others.
    EXPECT_EQ(videoTags(other), "") << "only the video shown";
}

TEST_F(VideoScreenTest, PlayShowsTheMovieFullScreenAndRestsTheCameraWithoutVideoCapture)
{
    const auto id = addVideo(1.0)->getPrimaryID();
    auto capture = VKAVFoundationController::sharedAVController();
    // The capture session is running before any playback, so each case can show whether Play stops
    // it.
    capture->createImagePickerWithViewType(nullptr, kUTTypeImage);
    capture->startRunning();
    auto session = capture->mCaptureSession();
    // With video capture the session keeps running during playback; without it the session stops.
    // After the one-second movie, its screen leaves within 3 seconds and the session runs again.
    for (bool videoCapture : { true, false }) {
        SCOPED_TRACE(videoCapture);
        platform::Device::current().setVideoCaptureAvailable(videoCapture);
        open(id, 0);
        tap("Options");
        tap("Play");
        EXPECT_FALSE(stripOpen());
        auto player = std::dynamic_pointer_cast<platform::MoviePlayerViewController>(navigation->modalViewController());
        ASSERT_TRUE(player);
        EXPECT_EQ(player->moviePlayer().scalingMode(), platform::MovieScalingMode::AspectFill);
        EXPECT_EQ(session->isRunning(), videoCapture);
        platform::RunLoop::main().runFor(3.0);
        EXPECT_EQ(navigation->modalViewController(), nullptr) << "the movie screen leaves at the end";
        EXPECT_TRUE(session->isRunning());
        camera->dismissModalViewController(false);
    }
}

TEST_F(VideoScreenTest, BeforeSystemFourTheMoviePlaysInPlaceWhileThePlayButtonIsAway)
{
    // Before system version 4 the movie plays inside the screen: nothing is presented, and the
    // Play button stays hidden and disabled until the movie ends.
    platform::Device::current().setSystemVersion("3.1.3");
    open(addVideo(1.0)->getPrimaryID(), 1);
    tap("Play");
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    EXPECT_TRUE(screen->mPlayButton()->isHidden());
    EXPECT_FALSE(screen->mPlayButton()->isEnabled());
    platform::RunLoop::main().runFor(3.0);
    EXPECT_FALSE(screen->mPlayButton()->isHidden());
    EXPECT_TRUE(screen->mPlayButton()->isEnabled());
}

}
