/*
 * Drives the YouTube share screen as a person would: it is opened from a recorded video's share
 * screen, its fields are filled, Share is pressed and the alert that ends the upload is read. The
 * video is a three-second noise movie made with ffmpeg so that it spans several upload pieces.
 * Afterwards the tests ask the shared service for its list of uploads and download the stored copy
 * to compare it byte for byte. Other tests check refused sign-ins, that an empty password on
 * leaving keeps the stored one, and the form's grouped table.
 */
#include "Classes/Share/AccountScreenFixture.h"
#include "Classes/Share/YouTube/VKYouTubeShareController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace {

using pelmo::test::runMainUntil;

// The YouTube screen over the shared stand-in service, opened from a recorded video's share
// screen as a person opens it.
class YouTubeScreenTest : public AccountScreenFixture {
protected:
    // The base fixture must be set up first; the video must exist before the share screen gets its
    // id, and tapping YouTube must push the screen this fixture keeps.
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        ASSERT_TRUE(servicesStandIn());
        video = largeVideo();
        auto share = VKVideoShareController::create();
        share->setMActivePhotoId(video->getPrimaryID());
        navigation = present(share, false);
        tap("YouTube");
        screen = std::dynamic_pointer_cast<VKYouTubeShareController>(navigation->topViewController());
        ASSERT_TRUE(screen);
    }

    // A movie of a few pieces: noise compresses badly.
    std::shared_ptr<VKVideo> largeVideo()
    {
        auto record = store()->createAndAddVideoWithDuration(3.0);
        // A 320x240, 25-frame-per-second, three-second source with random luma and flat chroma
        // gives noise, and mpeg4 at the highest quality setting keeps the file large.
        EXPECT_TRUE(pelmo::test::runProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "nullsrc=s=320x240:r=25:d=3,geq=random(1)*255:128:128", "-c:v", "mpeg4", "-q:v", "1",
            record->getAbsouluteMediaPath().string() }));
        finish(*record);
        return record;
    }

    std::shared_ptr<platform::AlertView> shareAs(const std::string& user, const std::string& password)
    {
        screen->mUserName()->setText(user);
        screen->mUserPassword()->setText(password);
        // A title of spaces only; the upload test expects the service to hold the title "Title"
        // for it.
        screen->mVideoTitile()->setText("   ");
        screen->share();
        // Skips alerts tagged 555 and waits up to 120 seconds for another; after a timeout the
        // last alert, or none, is still returned.
        runMainUntil([] { return lastAlert() && lastAlert()->tag() != 555; }, 120);
        return lastAlert();
    }

    // What the service holds of its uploads, one line each: id, size, received, SHA-256,
    // private, keywords, point, title.
    static std::vector<std::vector<std::string>> uploads()
    {
        // A failed listing gives no lines; each line is split on whitespace, so no field may
        // contain spaces.
        auto listing = pelmo::test::runProgram({ "curl", "-s", "--cacert", servicesStandIn()->certificateAuthority(),
            servicesStandIn()->address() + "/google/youtube/uploads-list" });
        std::vector<std::vector<std::string>> lines;
        std::istringstream text(listing.value_or(""));
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            lines.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
        }
        return lines;
    }

    std::shared_ptr<VKVideo> video;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<VKYouTubeShareController> screen;
};

TEST_F(YouTubeScreenTest, TheMovieArrivesWholeInPiecesEvenWhenOneIsDropped)
{
    const auto size = std::filesystem::file_size(video->getAbsouluteMediaPath());
    // 3 * 500000 bytes makes sure the movie needs more than three pieces.
    ASSERT_GT(size, 3 * 500000u) << "the movie should take several pieces";
    // One piece is dropped on the way, yet the upload must still end in success with every byte
    // received.
    ASSERT_TRUE(servicesStandIn()->fail("youtube", "drop"));
    auto outcome = shareAs("tester", "secret");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message(), "Video Uploaded successfully.");

    auto held = uploads();
    ASSERT_FALSE(held.empty());
    const auto& last = held.back();
    ASSERT_EQ(last.size(), 8u);
    // The size and the received count both equal the file's size; field 6 is "-" because the video
    // has no point, and field 7 holds the title given for a blank one.
    EXPECT_EQ(last[1], std::to_string(size));
    EXPECT_EQ(last[2], std::to_string(size));
    EXPECT_EQ(last[5], "Quorvel");
    EXPECT_EQ(last[6], "-");
    EXPECT_EQ(last[7], "Title");

    const auto copy = home_.root() / "uploaded.mov";
    ASSERT_TRUE(pelmo::test::runProgram(
        { "curl", "-s", "-o", copy.string(), "--cacert", servicesStandIn()->certificateAuthority(),
            servicesStandIn()->address() + "/google/youtube/uploaded/" + last[0] }));
    // The downloaded copy must match the local file byte for byte, and ffprobe must still find an
    // mpeg4 stream in it.
    EXPECT_EQ(pelmo::test::readFileBytes(copy), pelmo::test::readFileBytes(video->getAbsouluteMediaPath()));
    auto probe = pelmo::test::runProgram(
        { "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", copy.string() });
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->find("mpeg4"), std::string::npos);
}

TEST_F(YouTubeScreenTest, RefusalsAreTold)
{
    // A wrong password is told as an authentication failure; the alert is dismissed before the
    // next share.
    auto refused = shareAs("tester", "wrong");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Authentication failed.");
    refused->pressButtonAtIndex(0);

    // A quota refusal from the service is told with the same authentication message.
    ASSERT_TRUE(servicesStandIn()->fail("youtube", "quota"));
    auto quota = shareAs("tester", "secret");
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->message(), "Authentication failed.");
}

TEST_F(YouTubeScreenTest, LeavingWithAnEmptyPasswordKeepsTheStoredOne)
{
    // Leaving stores the name and password, and a new screen shows the stored password.
    screen->mUserName()->setText("tester");
    screen->mUserPassword()->setText("secret");
    screen->goBack();
    auto again = VKYouTubeShareController::initWithNibNameBundle();
    navigation->pushViewController(again, false);
    EXPECT_EQ(again->mUserPassword()->text(), "secret");
    // An empty password field on leaving must not overwrite the stored "secret".
    again->mUserPassword()->setText("");
    again->goBack();
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("YTUserPassword"), "secret");
}

// The form is a grouped table: the account (name, password), the video (title, description,
// Private) and Share, each row showing its own field before and after the description's edit.
TEST_F(YouTubeScreenTest, TheFormIsAGroupedTableOfTheAccountTheVideoAndShare)
{
    // Three groups: two account rows, three video rows, one Share row.
    const auto& table = screen->mTableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->style(), platform::TableViewStyle::Grouped);
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);

    // For each row, checks its height (45, 130 for the description, 50 for Private) and that the
    // expected field sits inside the row's cell.
    const auto rowsHold = [&] {
        const struct {
            platform::IndexPath path;
            double height;
            std::shared_ptr<platform::View> holds;
        } rows[] = {
            { { 0, 0 }, 45, screen->mUserName() },
            { { 0, 1 }, 45, screen->mUserPassword() },
            { { 1, 0 }, 45, screen->mVideoTitile() },
            { { 1, 1 }, 130, screen->mVideoDescription() },
            { { 1, 2 }, 50, find(table, "Private") },
            { { 2, 0 }, 45, screen->mShareButton() },
        };
        for (const auto& [path, height, holds] : rows) {
            SCOPED_TRACE(testing::Message() << path.section << "." << path.row);
            EXPECT_EQ(table->rectForRowAtIndexPath(path).height(), height);
            auto cell = table->cellForRowAtIndexPath(path);
            ASSERT_TRUE(cell && holds);
            EXPECT_TRUE(holds->isDescendantOfView(cell.get()));
        }
    };
    rowsHold();
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::Switch>(find(table, "Private")));
    EXPECT_TRUE(screen->mUserPassword()->isSecureTextEntry());

    // Editing the description must leave every field in its row with the same heights, and the
    // edited text reaches the upload info with its line break.
    expectDescriptionEditing(*screen, *screen->mVideoDescription(), *table, 100);
    rowsHold();
    EXPECT_EQ(screen->uploadInfo().get(VKYouTubeUploader::VDescription).stringValue(), "First line\nsecond");
}

}
