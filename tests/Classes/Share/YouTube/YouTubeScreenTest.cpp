#include "Classes/Share/YouTube/VKYouTubeShareController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Classes/VideoRecorder/Edit/VideoScreenFixture.h"
#include "Platform/Foundation/UserDefaults.h"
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
class YouTubeScreenTest : public VideoScreenFixture {
protected:
    void SetUp() override
    {
        VideoScreenFixture::SetUp();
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
        screen->mVideoTitile()->setText("   ");
        screen->share();
        runMainUntil([] { return lastAlert() && lastAlert()->tag() != 555; }, 120);
        return lastAlert();
    }

    // What the service holds of its uploads, one line each: id, size, received, SHA-256,
    // private, keywords, point, title.
    static std::vector<std::vector<std::string>> uploads()
    {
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
    ASSERT_GT(size, 3 * 500000u) << "the movie should take several pieces";
    ASSERT_TRUE(servicesStandIn()->fail("youtube", "drop"));
    auto outcome = shareAs("tester", "secret");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message(), "Video Uploaded successfully.");

    auto held = uploads();
    ASSERT_FALSE(held.empty());
    const auto& last = held.back();
    ASSERT_EQ(last.size(), 8u);
    EXPECT_EQ(last[1], std::to_string(size));
    EXPECT_EQ(last[2], std::to_string(size));
    EXPECT_EQ(last[5], "Quorvel");
    EXPECT_EQ(last[6], "-");
    EXPECT_EQ(last[7], "Title");

    const auto copy = home_.root() / "uploaded.mov";
    ASSERT_TRUE(pelmo::test::runProgram({ "curl", "-s", "-o", copy.string(), "--cacert",
        servicesStandIn()->certificateAuthority(), servicesStandIn()->address() + "/google/youtube/uploaded/" + last[0] }));
    EXPECT_EQ(pelmo::test::readFileBytes(copy), pelmo::test::readFileBytes(video->getAbsouluteMediaPath()));
    auto probe = pelmo::test::runProgram(
        { "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", copy.string() });
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->find("mpeg4"), std::string::npos);
}

TEST_F(YouTubeScreenTest, RefusalsAreTold)
{
    auto refused = shareAs("tester", "wrong");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Authentication failed.");
    refused->pressButtonAtIndex(0);

    ASSERT_TRUE(servicesStandIn()->fail("youtube", "quota"));
    auto quota = shareAs("tester", "secret");
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->message(), "Authentication failed.");
}

TEST_F(YouTubeScreenTest, LeavingWithAnEmptyPasswordKeepsTheStoredOne)
{
    screen->mUserName()->setText("tester");
    screen->mUserPassword()->setText("secret");
    screen->goBack();
    auto again = VKYouTubeShareController::initWithNibNameBundle();
    navigation->pushViewController(again, false);
    EXPECT_EQ(again->mUserPassword()->text(), "secret");
    again->mUserPassword()->setText("");
    again->goBack();
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("YTUserPassword"), "secret");
}

}
