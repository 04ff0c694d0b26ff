/*
 * Checks ShareViewController, the screen that shows the photos picked for sharing and sends them
 * to the upload services or by mail. Two static helpers are tested on their own tables: sizeText
 * for the total size and uploadErrorMessage for the alert shown after a failed upload.
 * ShareScreenTest puts each screen, with ids from the upload-queue fixture, into a navigation
 * controller inside a visible 320 by 480 window. The tests then call the screen's upload,
 * progress, cancel, sign-in and mail entry points directly. They check its views, the queue, the
 * shared service settings and the recorded alerts. ShareMailTest adds a helper that starts the
 * mail and waits for either the composer or an alert.
 */
#include "Classes/Share/UploadQueueFixture.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/Share/NXShareServices.h"
#include "Classes/Share/ShareViewController.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Services/Device.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"

#include <filesystem>
#include <functional>

namespace {

TEST(ShareTexts, SizeIsShownInTheLargestUnitAboveOneAndNothingBelowAKilobyte)
{
    // Worked cases: 1536 / 1024 = 1.5 gives "1.50 KB"; 6,000,000 / 1,048,576 ≈ 5.722 gives "5.72
    // MB"; 5e9 / 1,073,741,824 ≈ 4.657 gives "4.66 GB". Exactly 1024 bytes still gives no text, so
    // a unit is used only when the value is strictly above one of it.
    const struct {
        double bytes;
        std::optional<std::string> text;
    } cases[] = {
        { 0, std::nullopt },
        { 1024, std::nullopt },
        { 1536, "1.50 KB" },
        { 6'000'000, "5.72 MB" },
        { 5'000'000'000.0, "4.66 GB" },
        // Past gigabytes the unit stays.
        { 3e12, "2793.97 GB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ShareViewController::sizeText(bytes), text) << bytes;
}

TEST(ShareTexts, AFailedUploadIsToldByItsServiceAndCode)
{
    // The same code reads differently by service. 321 means a full album on Facebook but gives the
    // generic message on Flickr. 1009 is a network error on Flickr but generic on Picasa.
    // Facebook's network case uses -1009, and Twitter's unlisted code 5 puts the number into its
    // text.
    const struct {
        NXUploadService from;
        int code;
        const char* message;
    } cases[] = {
        { NXUploadServiceFacebook, 321, "Facebook album is full." },
        { NXUploadServiceFacebook, 325, "Pending unapproved photos on Facebook." },
        { NXUploadServiceFacebook, 450, "Facebook session timeout. Please login again to continue." },
        { NXUploadServiceFacebook, -1009, "Upload failed due to network error." },
        { NXUploadServiceTwitter, 3, "Upload failed due to network error." },
        { NXUploadServiceTwitter, 2, "Twitter session timeout. Please resubmit the request." },
        { NXUploadServiceTwitter, 5, "Unable to upload due to internal error (5)." },
        { NXUploadServiceTwitter, 6, "The file you are trying to upload might be missing or corrupted." },
        { NXUploadServiceFlickr, 6, "Unable to complete upload. Photo upload limit exceeded on Flickr." },
        { NXUploadServiceFlickr, 98, "Flickr session timeout. Please login again to continue." },
        { NXUploadServiceFlickr, 1009, "Upload failed due to network error." },
        { NXUploadServiceFlickr, 321, "An unknown error occurred. Please resubmit the request." },
        { NXUploadServicePicasa, 1009, "An unknown error occurred. Please resubmit the request." },
    };
    for (const auto& [from, code, message] : cases)
        EXPECT_EQ(ShareViewController::uploadErrorMessage({ { "d", code, "" }, from }), message) << from << " " << code;
}

class ShareScreenTest : public UploadQueueFixture {
protected:
    void SetUp() override
    {
        UploadQueueFixture::SetUp();
        // Alerts recorded by earlier tests are cleared, so counts of shown alerts start from zero.
        platform::AlertView::resetRecord();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // The navigation controller, and the screen with it, is released first, then the window,
        // before the shared alert record and application delegate are reset.
        navigation.reset();
        window.reset();
        platform::AlertView::resetRecord();
        platform::Application::shared().setDelegate(nullptr);
        UploadQueueFixture::TearDown();
    }

    // Each call builds a new screen and navigation controller and replaces the ones held before.
    // The ids reach the screen before its view enters the window.
    std::shared_ptr<ShareViewController> open(std::vector<std::int64_t> ids)
    {
        screen = ShareViewController::create();
        screen->sharePhotos(std::move(ids));
        navigation = platform::NavigationController::create(screen);
        window->addSubview(navigation->view());
        return screen;
    }

    // Looks up one piece of the upload progress bar by its view tag.
    std::shared_ptr<platform::View> barPiece(int tag) const { return screen->mUploadProgressView()->viewWithTag(tag); }

    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<ShareViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(ShareScreenTest, ShowsTheCountTheSizeAndAPreviewAndOffersMailForAtMostFivePhotos)
{
    const struct {
        int photos;
        std::uintmax_t firstBytes;
        const char* size;
        bool mail;
        bool secondFrame;
    } cases[] = {
        { 2, 3'000'000, "5.72 MB", true, true },
        { 1, 0, nullptr, true, false },
        { 5, 0, nullptr, true, true },
        { 6, 0, nullptr, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photos);
        // Every case opens a new screen on newly added photos, replacing the previous screen.
        open(addPhotos(c.photos, c.firstBytes));
        EXPECT_EQ(screen->mNoOfImageLabel()->text(), std::to_string(c.photos));
        if (c.size) {
            EXPECT_EQ(screen->mTotalSize()->text(), c.size);
        }
        EXPECT_EQ(screen->mMailButton()->isEnabled(), c.mail);
        EXPECT_EQ(screen->mUploadImagePreviewTwo()->isHidden(), !c.secondFrame);
        EXPECT_FALSE(screen->previewIsPlaceholder());
        EXPECT_TRUE(screen->mUploadImagePreviewOne()->image());
    }
}

TEST_F(ShareScreenTest, AMissingThumbnailShowsTheStandInPicture)
{
    auto ids = addPhotos(1);
    std::filesystem::remove(store()->getMediaforID(ids[0])->getAbsouluteThumbnailPath());
    open(ids);
    EXPECT_TRUE(screen->previewIsPlaceholder());
    EXPECT_TRUE(screen->mUploadImagePreviewOne()->image());
}

TEST_F(ShareScreenTest, OnePhotoToTwoServicesMovesTheBarInFourStepsToItsFullLength)
{
    NXShareServices::access(NXUploadServiceFacebook).setCanUpload(true);
    NXShareServices::access(NXUploadServiceFlickr).setCanUpload(true);
    open(addPhotos(1));
    EXPECT_TRUE(screen->mUploadButton()->isEnabled());
    // Two services for one photo make 2 uploads, and each upload reports a start and an end. The
    // bar therefore advances in 4 steps of 52.5, to 4 × 52.5 = 210.
    screen->uploadPhotos();
    EXPECT_EQ(screen->mUploadCount(), 2);
    EXPECT_FLOAT_EQ(screen->mProgressStepLength(), 52.5F);
    screen->requestDidStart();
    screen->requestDidStart();
    screen->requestDidEnd();
    EXPECT_EQ(screen->mUploadStatus()->text(), "Uploading 1 of 1");
    // After start, start, end the bar is 3 × 52.5 = 157.5 wide, and the status counts the single
    // photo as 1 of 1.
    EXPECT_DOUBLE_EQ(barPiece(3)->frame().width(), 157.5);
    screen->requestDidEnd();
    EXPECT_DOUBLE_EQ(barPiece(3)->frame().width(), 210.0);
    EXPECT_DOUBLE_EQ(barPiece(1)->frame().origin.x, 253.0);
    EXPECT_TRUE(screen->mUploadCompleted());
    EXPECT_EQ(screen->mPendingUploadCount(), 0);
    screen->requestDidEnd();
    EXPECT_EQ(screen->mPendingUploadCount(), 0) << "a late report counts nothing";
}

TEST_F(ShareScreenTest, TwoFailuresShowOneAlertAndStopTheRequest)
{
    open(addPhotos(1));
    NXShareServices::access(NXUploadServiceFacebook).setCanUpload(true);
    screen->uploadPhotos();
    // Only Facebook is switched on, yet a second error arriving after the first adds no alert.
    // Only the first failure's message is shown, and the whole queue is cancelled.
    screen->requestDidErrorOccured({ { "d", 321, "" }, NXUploadServiceFacebook });
    screen->requestDidErrorOccured({ { "d", 98, "" }, NXUploadServiceFlickr });
    ASSERT_EQ(platform::AlertView::shownAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::shownAlerts()[0]->title(), "Upload Error");
    EXPECT_EQ(platform::AlertView::shownAlerts()[0]->message(), "Facebook album is full.");
    EXPECT_TRUE(queue->isUploadCancelled());
    EXPECT_TRUE(screen->mUploadCompleted());
}

TEST_F(ShareScreenTest, StoppingAsksFirstAndTheQuestionGoesWhenTheRequestEndsMeanwhile)
{
    // Four stops are tried in turn: one answered with Cancel, one overtaken by the request ending,
    // one confirmed before the queue starts any job, and one confirmed while a job runs.
    const auto ids = addPhotos(1);
    // The service answers late, so that the stop finds the job on its way.
    script(NXUploadServiceFacebook, { { ids[0], { 5.0, std::nullopt } } });
    open(ids);
    screen->uploadPhotos();
    screen->cancelUpload();
    // While the question is open the queue is on hold; answering Cancel releases the hold without
    // cancelling anything.
    EXPECT_TRUE(queue->isUploadOnHold());
    auto question = platform::AlertView::visibleAlerts().back();
    EXPECT_EQ(question->message(), "Your upload will be stopped.");
    question->pressButtonWithTitle("Cancel");
    EXPECT_FALSE(queue->isUploadOnHold());
    EXPECT_FALSE(queue->isUploadCancelled());

    screen->cancelUpload();
    // No answer is given this time; the request's start and end arrive while the question is still
    // open.
    screen->requestDidStart();
    screen->requestDidEnd();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "the end takes the question away";
    EXPECT_FALSE(queue->isUploadOnHold());

    // Stopped before the queue started: nothing to wait for.
    screen->uploadPhotos();
    screen->cancelUpload();
    platform::AlertView::visibleAlerts().back()->pressButtonWithTitle("OK");
    EXPECT_TRUE(queue->isUploadCancelled());
    // With no job started, the cancelling overlay is not shown at all, and after lingering no job
    // is left in the queue.
    EXPECT_EQ(screen->mUploadCancellingView()->alpha(), 0);
    linger();
    EXPECT_EQ(queue->enqueuedJobCount(), 0);

    screen->uploadPhotos();
    // Turning the main loop for 0.8 seconds lets the queue start the job. The confirmed stop then
    // has a running request to wait for, so the overlay shows until it fades to zero.
    pelmo::test::runMainUntil([] { return false; }, 0.8);
    screen->cancelUpload();
    platform::AlertView::visibleAlerts().back()->pressButtonWithTitle("OK");
    EXPECT_GT(screen->mUploadCancellingView()->alpha(), 0.5);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return screen->mUploadCancellingView()->alpha() == 0; }));
}

// The Twitter and Picasa names open their sign-in while the service is signed out; a sign-in
// closes that way and ticks the service, and a failed one opens it again and unticks it, with
// the mismatch alert unless Twitter says the person gave up (-1010).
TEST_F(ShareScreenTest, ANamesSignInIsOfferedUntilTheServiceSignsInAndAgainAfterItFails)
{
    // Each case pairs a service with its sign-in callback, a failure call, and how many alerts
    // that failure should leave.
    const struct {
        NXUploadService service;
        void (ShareViewController::*signedIn)();
        std::function<void(ShareViewController&)> fail;
        std::size_t alerts;
    } cases[] = {
        { NXUploadServiceTwitter, &ShareViewController::twitterDidLogin,
            [](ShareViewController& s) { s.twitterLoginFailedWithError(401); }, 1 },
        { NXUploadServiceTwitter, &ShareViewController::twitterDidLogin,
            [](ShareViewController& s) { s.twitterLoginFailedWithError(NXTwitterErrors::ReservedLoginErrorCode); }, 0 },
        { NXUploadServicePicasa, &ShareViewController::picasaDidLogin,
            [](ShareViewController& s) { s.picasaLoginFailed(); }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        platform::AlertView::resetRecord();
        int opened = 0;
        // The service is forced signed out, and its account screen is replaced by one that counts
        // how often it is asked for. The login button's effect can then be seen without a real
        // sign-in.
        NXShareServices::access(c.service).isSignedIn = [] { return false; };
        NXShareServices::access(c.service).setCanUpload(false);
        NXShareServices::access(c.service).accountScreen = [&](const std::shared_ptr<ShareAccountEvents>&) {
            ++opened;
            return std::make_shared<platform::ViewController>();
        };
        open(addPhotos(1));
        // Twitter and Picasa each have their own login button; the case's service picks which one
        // is watched.
        const auto& login = c.service == NXUploadServiceTwitter ? screen->mTwitterLoginButton()
                                                                : screen->mPicasaLoginButton();
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->isEnabled());
        login->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        EXPECT_EQ(opened, 1);

        ((*screen).*c.signedIn)();
        EXPECT_FALSE(login->isEnabled());
        EXPECT_TRUE(NXShareServices::access(c.service).canUpload());
        EXPECT_TRUE(screen->mUploadButton()->isEnabled());

        // The failure comes on the same screen right after the sign-in and must undo it: the
        // button is enabled again and uploads are off.
        c.fail(*screen);
        EXPECT_TRUE(login->isEnabled());
        EXPECT_FALSE(NXShareServices::access(c.service).canUpload());
        // The alert count is the total since the reset at the top of the case.
        EXPECT_EQ(platform::AlertView::shownAlerts().size(), c.alerts);
    }
}

// A sign-in that reaches the share screen marks the account signed in, so that the next share
// screen offers its box ticked and usable (a resumed Picasa sign-in whose album list then fails
// without a word is one such).
TEST_F(ShareScreenTest, ASignInReachingTheScreenMarksTheAccountSignedIn)
{
    const struct {
        NXUploadService service;
        void (ShareViewController::*signedIn)();
    } cases[] = {
        { NXUploadServiceTwitter, &ShareViewController::twitterDidLogin },
        { NXUploadServiceFlickr, &ShareViewController::flickrDidLogin },
        { NXUploadServicePicasa, &ShareViewController::picasaDidLogin },
    };
    // Photos are added once and reused by every case. Each case opens the screen twice: once to
    // receive the sign-in, and once to see what a new screen offers.
    const auto ids = addPhotos(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        const auto& access = NXShareServices::access(c.service);
        access.setSignedIn(false);
        access.setCanUpload(false);
        open(ids);
        ((*screen).*c.signedIn)();
        EXPECT_TRUE(access.isSignedIn());
        open(ids);
        EXPECT_TRUE(screen->checkBox(c.service)->isSelected());
        EXPECT_TRUE(screen->checkBox(c.service)->isEnabled());
        // Both flags are turned off again, so the next case also starts signed out.
        access.setSignedIn(false);
        access.setCanUpload(false);
    }
}

TEST_F(ShareScreenTest, SavedSignInsAreTakenUpOncePerLaunchInTheirOrderAndNeverWithoutANetwork)
{
    // Each service's resumeSession is swapped for one that records the service, so the order of
    // the calls can be compared.
    std::vector<NXUploadService> resumed;
    for (auto service : NXUploadServicesInOrder)
        NXShareServices::access(service).resumeSession =
            [&resumed, service](const std::shared_ptr<ShareAccountEvents>&) { resumed.push_back(service); };
    auto application = PelmoAppDelegate::create();
    platform::Application::shared().setDelegate(application);
    const auto ids = addPhotos(1);
    // The first round has no network and must resume nothing, even with the flag set. The second
    // round, on Wi-Fi, must resume each service once. Opening twice per round shows that a second
    // screen does not resume again.
    for (auto network : { platform::NetworkStatus::NotReachable, platform::NetworkStatus::ReachableViaWiFi }) {
        platform::Reachability::shared().setOverride(network);
        application->setMShouldResumeSessions(true);
        open(ids);
        open(ids);
    }
    // The reachability override is lifted, so later tests see the real status.
    platform::Reachability::shared().setOverride(std::nullopt);
    // Exactly four entries means a single pass over the services, in this order, from the Wi-Fi
    // round only.
    EXPECT_EQ(resumed,
        (std::vector<NXUploadService> {
            NXUploadServiceFacebook, NXUploadServiceFlickr, NXUploadServiceTwitter, NXUploadServicePicasa }));
    // The delegate's flag ends cleared after the one resume.
    EXPECT_FALSE(application->mShouldResumeSessions());
}

}

namespace {

class ShareMailTest : public ShareScreenTest {
protected:
    // Starts the mail, checks the overlay is up, then turns the main loop until either a modal
    // composer or an alert is present. The cast gives null when no composer was presented, as when
    // the mail was refused.
    std::shared_ptr<platform::MailComposeViewController> mail()
    {
        screen->email();
        EXPECT_GT(screen->mMailAttachmentView()->alpha(), 0.5) << "the overlay shows while the mail is made";
        pelmo::test::runMainUntil(
            [&] { return navigation->modalViewController() || !platform::AlertView::visibleAlerts().empty(); });
        return std::dynamic_pointer_cast<platform::MailComposeViewController>(navigation->modalViewController());
    }
};

TEST_F(ShareMailTest, WithoutVideoCaptureMoreThanFiveMegabytesOfPhotosAreRefused)
{
    // 5,242,880 is 5 × 1,048,576, the 5MB of the refusal message. Case one sets the first photo to
    // 5,242,880 − secondBytes + 1 bytes, so the pair totals 5,242,881, one byte over the limit.
    // Case two uses 20,000 bytes less as the first size. Case three has video capture on, goes
    // well over, and is still mailed.
    const struct {
        bool videoCapture;
        std::uintmax_t firstBytes;
        bool mailed;
    } cases[] = {
        { false, 5'242'880, false },
        { false, 5'242'880 - 20'000, true },
        { true, 9'000'000, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videoCapture << " " << c.firstBytes);
        platform::AlertView::resetRecord();
        // The cases show that the 5MB limit is applied only when the device reports no video
        // capture.
        platform::Device::current().setVideoCaptureAvailable(c.videoCapture);
        auto ids = addPhotos(2);
        const auto second = store()->getMediaforID(ids[1])->getAbsouluteMediaPath();
        const auto secondBytes = std::filesystem::file_size(second);
        // The first photo's size is chosen so that the two together land where the case says.
        std::filesystem::resize_file(store()->getMediaforID(ids[0])->getAbsouluteMediaPath(),
            c.firstBytes == 5'242'880 ? c.firstBytes - secondBytes + 1 : c.firstBytes);
        open(ids);
        auto composer = mail();
        EXPECT_EQ(static_cast<bool>(composer), c.mailed);
        EXPECT_EQ(platform::AlertView::visibleAlerts().empty(), c.mailed);
        if (!c.mailed) {
            EXPECT_EQ(platform::AlertView::visibleAlerts().back()->title(), "Mail Sending Failed");
            EXPECT_EQ(platform::AlertView::visibleAlerts().back()->message(),
                "Could not send mail as the attachment size exceeds 5MB");
            // On refusal, the attachment overlay is already hidden by the time the alert is up.
            EXPECT_EQ(screen->mMailAttachmentView()->alpha(), 0);
            // Each case closes what it opened, the alert or the composer, before the next case
            // opens a new screen.
            platform::AlertView::visibleAlerts().back()->pressButtonAtIndex(0);
        } else {
            composer->cancel();
        }
    }
}

TEST_F(ShareMailTest, EachPhotoIsAttachedUprightAsAJPEGNamedByItsPlaceInTheList)
{
    platform::Device::current().setVideoCaptureAvailable(true);
    // Video capture is on, so the size limit does not apply to these photos.
    auto ids = addPhotos(2);
    // The third photo is stored on its side: the mail has it upright.
    const auto turned = photo(90, 60).withOrientation(platform::ImageOrientation::Right);
    ids.push_back(store()->createAndAddPhoto(turned));
    auto record = std::dynamic_pointer_cast<VKPhoto>(store()->getMediaforID(ids.back()));
    // The original and the thumbnail are both saved from the turned picture, so the record has
    // files to attach and to preview.
    ASSERT_TRUE(record->saveOriginalImage(turned) && record->saveThumbImage(turned));
    open(ids);
    auto composer = mail();
    ASSERT_TRUE(composer);
    // Sending writes the message into the outbox directory, where exactly one file must appear.
    composer->send();
    const auto files = platform::FileManager::contentsOfDirectory(
        platform::MailComposeViewController::outboxDirectory())
                           .value_or(std::vector<std::string>());
    ASSERT_EQ(files.size(), 1u);
    // The helper runs a Python script with the message's path as its argument. For each attachment
    // the script prints the file name, content type, and the format and pixel size decoded with
    // PIL. It ends by printing the parser's defect list, which must be empty.
    const auto answer = python(R"(
import email, io, sys
from email import policy
from PIL import Image
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
for part in message.iter_attachments():
    picture = Image.open(io.BytesIO(part.get_payload(decode=True)))
    print(part.get_filename(), part.get_content_type(), picture.format, picture.size)
print(message.defects)
)",
        { (platform::MailComposeViewController::outboxDirectory() / files[0]).string() });
    // The first two attachments come out 160 by 120. The third, stored 90 wide on its side, comes
    // out 60 by 90.
    EXPECT_EQ(answer,
        "Image1.jpg image/jpeg JPEG (160, 120)\n"
        "Image2.jpg image/jpeg JPEG (160, 120)\n"
        "Image3.jpg image/jpeg JPEG (60, 90)\n"
        "[]");
}

}
