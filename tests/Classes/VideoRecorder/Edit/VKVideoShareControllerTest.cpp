/*
 * Tests the share screen for a saved movie: first the static formatters for its length and size
 * labels, then the live screen. Each fixture test adds a video record, either a sparse file of a
 * chosen size or a real ffmpeg movie. It opens the controller for that record over the camera,
 * taps buttons found by their labels, and checks what was pushed, presented or alerted. Sent mail
 * becomes a file in an outbox directory, which a Python script parses back.
 */
#include "Classes/VideoRecorder/Edit/VideoScreenFixture.h"

#include "Classes/Share/NXFacebookViewController.h"
#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"
#include "Classes/Share/YouTube/VKYouTubeShareController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/TextField.h"

#include <cmath>
#include <limits>

namespace {

TEST(VideoShareLabels, LengthIsWholeMinutesAndTheWholeSecondsLeftOver)
{
    // Seconds are truncated and minutes never roll into hours: 3725.8 s is 62 whole minutes and
    // 5.8 s, shown as 62:05, and 59.9 s stays 00:59.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        { 65, "01:05 min." },
        { 59.9, "00:59 min." },
        { 0, "00:00 min." },
        { 3600, "60:00 min." },
        { 3725.8, "62:05 min." },
        // Not measured yet.
        { -1, "00:00 min." },
        { std::numeric_limits<double>::quiet_NaN(), "00:00 min." },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(VKVideoShareController::durationText(seconds), text) << seconds;
}

TEST(VideoShareLabels, SizeIsMegabytesWithTwoDecimalsOrNothingWhenUnknown)
{
    // A megabyte here is 1,048,576 bytes, so 1,572,864 bytes are 1.50 and 5,247,000 bytes (5.0039)
    // print as 5.00. An absent size gives an empty label, not 0.00 MB.
    const struct {
        std::optional<std::uint64_t> bytes;
        const char* text;
    } cases[] = {
        { std::nullopt, "" },
        { 0, "0.00 MB" },
        { 1'572'864, "1.50 MB" },
        { 5'242'880, "5.00 MB" },
        { 5'247'000, "5.00 MB" },
        { 4'294'967'297, "4096.00 MB" },
    };
    // value_or(0) serves only the failure message.
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(VKVideoShareController::sizeText(bytes), text) << bytes.value_or(0);
}

class VideoShareTest : public VideoScreenFixture {
protected:
    // The other helpers read share and navigation, so each fixture test calls this before them.
    std::shared_ptr<VKVideoShareController> open(std::int64_t videoId)
    {
        share = VKVideoShareController::create();
        share->setMActivePhotoId(videoId);
        navigation = present(share, false);
        return share;
    }

    // The composer the mail entry brought up, if any.
    std::shared_ptr<platform::MailComposeViewController> mail()
    {
        // The indicator is checked before settle() runs the loop for one virtual second, so it
        // must already show straight after the tap. A null result means nothing, or something
        // other than a composer, was presented.
        tap("Mail");
        EXPECT_EQ(share->mMailActivityIndicator()->alpha(), 1.0) << "the activity shows while the mail is made";
        settle();
        return std::dynamic_pointer_cast<platform::MailComposeViewController>(navigation->modalViewController());
    }

    bool activityShown() const
    {
        // Either indicator counts: the mail one by its alpha, the general one by whether it
        // animates.
        return share->mMailActivityIndicator()->alpha() > 0 || share->mActivityIndicator()->isAnimating();
    }

    static std::vector<std::string> outbox()
    {
        // A missing outbox directory reads as an empty list.
        return platform::FileManager::contentsOfDirectory(platform::MailComposeViewController::outboxDirectory())
            .value_or(std::vector<std::string>());
    }

    std::shared_ptr<VKVideoShareController> share;
    std::shared_ptr<platform::NavigationController> navigation;
};

// 1,572,864 bytes give 1.50 MB and 65.4 s give 01:05. Each service screen is popped so that the
// next tap finds the share screen's own button. Done leaves the camera with nothing presented.
TEST_F(VideoShareTest, ShowsTheMoviesPictureSizeAndLengthAndOpensTheServicesScreens)
{
    const auto video = addVideoOfSize(1'572'864);
    video->setDuration(65.4);
    open(video->getPrimaryID());
    EXPECT_TRUE(share->mDisplayView()->image());
    EXPECT_EQ(share->mSize()->text(), "1.50 MB");
    EXPECT_EQ(share->mDuration()->text(), "01:05 min.");
    EXPECT_FALSE(activityShown());
    tap("Twitter");
    EXPECT_TRUE(std::dynamic_pointer_cast<NXTwitterViewController>(navigation->topViewController()));
    navigation->popViewController(false);
    tap("Facebook");
    auto facebook = std::dynamic_pointer_cast<NXFacebookViewController>(navigation->topViewController());
    ASSERT_TRUE(facebook);
    EXPECT_FALSE(facebook->isRequestForPhotoUpload());
    navigation->popViewController(false);
    tap("YouTube");
    EXPECT_TRUE(std::dynamic_pointer_cast<VKYouTubeShareController>(navigation->topViewController()));
    navigation->popViewController(false);
    tap("Done");
    EXPECT_EQ(camera->modalViewController(), nullptr);
}

TEST_F(VideoShareTest, AMovieWhoseSizeCannotBeReadShowsNoSizeAndIsNotMailedEmpty)
{
    const auto video = addVideoOfSize(1000);
    // With the movie deleted after saving, its size cannot be read, so the label is empty and mail
    // is refused with no composer.
    std::filesystem::remove(video->getAbsouluteMediaPath());
    open(video->getPrimaryID());
    EXPECT_EQ(share->mSize()->text(), "");

    EXPECT_FALSE(mail());
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->title(), "Mail Sending Failed");
    EXPECT_FALSE(activityShown());
}

TEST_F(VideoShareTest, WithoutVideoCaptureAMovieAboveFiveMegabytesIsRefused)
{
    // The limit is 5 × 1,048,576 = 5,242,880 bytes, inclusive, and it holds only when the device
    // reports no video capture.
    const struct {
        bool videoCapture;
        std::uintmax_t bytes;
        bool mailed;
    } cases[] = {
        { false, 5'242'880, true },
        { false, 5'242'881, false },
        // Larger than 32 bits can count: the low bits alone would read as one byte.
        { false, 4'294'967'297, false },
        { true, 5'242'881, true },
    };
    for (const auto& [videoCapture, bytes, mailed] : cases) {
        SCOPED_TRACE(testing::Message() << videoCapture << " " << bytes);
        // Alerts stay recorded across cases, so the record is cleared for lastAlert() to see only
        // this case's alert.
        platform::AlertView::resetRecord();
        platform::Device::current().setVideoCaptureAvailable(videoCapture);
        const auto video = addVideoOfSize(bytes);
        open(video->getPrimaryID());
        auto composer = mail();
        EXPECT_FALSE(activityShown());
        if (mailed) {
            ASSERT_TRUE(composer);
            EXPECT_FALSE(lastAlert());
            const auto message = composer->message();
            ASSERT_EQ(message.attachments.size(), 1u);
            // The attachment carries the whole file, so its length equals the sparse file's size.
            EXPECT_EQ(message.attachments[0].bytes.size(), bytes);
            EXPECT_EQ(message.attachments[0].fileName, "original.mov");
            EXPECT_EQ(message.attachments[0].mimeType, "video/quicktime");
            EXPECT_TRUE(message.toRecipients.empty());
            EXPECT_EQ(message.subject, "");
            EXPECT_EQ(composer->navigationBar().barStyle(), platform::BarStyle::Black);
            composer->cancel();
            EXPECT_EQ(navigation->modalViewController(), nullptr) << "cancel closes the composer silently";
            EXPECT_FALSE(lastAlert());
        } else {
            EXPECT_FALSE(composer);
            ASSERT_TRUE(lastAlert());
            EXPECT_EQ(lastAlert()->title(), "Mail Sending Failed");
            EXPECT_EQ(lastAlert()->message(), "Could not send mail as the attachment size exceeds 5MB");
            EXPECT_EQ(lastAlert()->buttonTitleAtIndex(0), "OK");
            lastAlert()->pressButtonAtIndex(0);
        }
        // Clearing the movie and the share screen returns the camera to its bare state for the
        // next case.
        std::filesystem::remove(video->getAbsouluteMediaPath());
        camera->dismissModalViewController(false);
    }
    // Neither a refusal nor a cancel may leave a message behind.
    EXPECT_TRUE(outbox().empty());
}

TEST_F(VideoShareTest, ASentMailLandsInTheOutboxWithTheMovieAsItsAttachment)
{
    const auto video = addVideo(1.0);
    open(video->getPrimaryID());
    auto composer = mail();
    ASSERT_TRUE(composer);
    // The recipient field is found by its label anywhere in the window.
    auto to = std::dynamic_pointer_cast<platform::TextField>(find(window, "To"));
    ASSERT_TRUE(to);
    to->setText("friend@example.org");
    composer->send();
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    EXPECT_FALSE(lastAlert());

    const auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    // The script prints the recipient, the attachment count, the first attachment's name and type,
    // and whether its decoded payload equals the movie. It also prints whether the movie exceeds
    // 1000 bytes, so that the comparison is not between near-empty files, and any parse defects.
    const auto answer = python(R"(
import email, sys
from email import policy
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
movie = open(sys.argv[2], 'rb').read()
parts = list(message.iter_attachments())
print(message['To'], len(parts), parts[0].get_filename(), parts[0].get_content_type(),
      parts[0].get_payload(decode=True) == movie, len(movie) > 1000, message.defects)
)",
        { (platform::MailComposeViewController::outboxDirectory() / files[0]).string(),
            video->getAbsouluteMediaPath().string() });
    EXPECT_EQ(answer, "friend@example.org 1 original.mov video/quicktime True True []");
}

TEST_F(VideoShareTest, AFailedOutboxWriteSaysFailedAndNoAccountSaysSoBeforeAnything)
{
    const auto video = addVideoOfSize(2000);
    // A plain file at the outbox directory's own path blocks the directory, so sending closes the
    // composer and reports Failed.
    ASSERT_TRUE(platform::FileManager::writeAtomically(
        platform::MailComposeViewController::outboxDirectory(), std::string_view("in the way")));
    open(video->getPrimaryID());
    auto composer = mail();
    ASSERT_TRUE(composer);
    composer->send();
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->title(), "Failed");
    EXPECT_EQ(lastAlert()->message(), "The message could not be put in the outbox.");
    lastAlert()->pressButtonAtIndex(0);

    // With the outbox switched off, the composer never appears and the tap gives the no-account
    // alert.
    platform::UserDefaults::standard().setBoolForKey(false, platform::MailComposeViewController::OutboxEnabledKey);
    tap("Mail");
    settle();
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    EXPECT_FALSE(activityShown());
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->title(), "No Mail Accounts");
    EXPECT_EQ(lastAlert()->message(), "Please set up a Mail account in order to send email.");
}

}
