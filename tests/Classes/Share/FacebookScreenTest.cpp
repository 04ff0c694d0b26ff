/*
 * Drives the Facebook share screen end to end. SetUp adds a video, presents the share controller
 * for it and taps "Facebook", so each test starts on the NXFacebookViewController on top of that
 * navigation stack. Sign-in walks the FBDialog web pages by following their links. The scripted
 * service's request log, read through callsTo and lastRequest, shows which calls reached it and
 * what it answered. Tests script a failure before sharing, then check the outcome alert, the
 * status label and the manager's upload permission.
 */
#include "Classes/Share/AccountScreenFixture.h"
#include "Classes/Share/FBDialog.h"
#include "Classes/Share/NXFacebookManager.h"
#include "Classes/Share/NXFacebookViewController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/WebView.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using pelmo::test::runMainUntil;

// The Facebook screen over the shared stand-in service, opened from a recorded video's share
// screen as a person opens it.
class FacebookScreenTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        // Without the scripted service none of the sign-in or upload pages can load, so SetUp
        // stops here rather than letting each test time out later.
        ASSERT_TRUE(servicesStandIn());
        video = addVideo(1.0);
        share = VKVideoShareController::create();
        // The share controller is pointed at the video by its primary ID, so the video must be
        // added before this.
        share->setMActivePhotoId(video->getPrimaryID());
        navigation = present(share, false);
        tap("Facebook");
        // The tap is expected to push the Facebook screen at once; if something else is on top,
        // the cast yields null and the assert below ends SetUp.
        screen = std::dynamic_pointer_cast<NXFacebookViewController>(navigation->topViewController());
        ASSERT_TRUE(screen);
    }

    void TearDown() override
    {
        // An upload still in flight is cancelled so it cannot answer into the next test, and the
        // short run lets that cancellation and pending main-loop work finish.
        if (screen && screen->mUpLoadRequest())
            screen->mUpLoadRequest()->cancel();
        platform::RunLoop::main().runFor(0.1);
    }

    // Waits for the page of the dialog on top to show the link; its page and address.
    std::pair<std::shared_ptr<platform::WebView>, std::string> linkOnPage(const std::string& text)
    {
        std::shared_ptr<platform::WebView> page;
        std::string href;
        // Each poll reads the top controller again, because the dialog may not be pushed yet or
        // may have moved to its next page. A page still loading is skipped so a partial block list
        // is never searched. If several blocks match, the last one's link wins.
        const bool shown = runMainUntil(
            [&] {
                auto dialog = std::dynamic_pointer_cast<FBDialog>(navigation->topViewController());
                page = dialog ? dialog->webView() : nullptr;
                if (!page || page->isLoading())
                    return false;
                for (const auto& block : page->page().blocks)
                    if (block.text == text && !block.link.empty())
                        href = block.link;
                return !href.empty();
            },
            30);
        // On timeout the failure names the missing text and a null page is returned, which callers
        // then stop on.
        EXPECT_TRUE(shown) << text;
        return { shown ? page : nullptr, href };
    }

    // Follows the link as a tap on it would.
    void followLink(const std::string& text)
    {
        // The assert keeps a missing link from turning into following an empty address.
        auto [page, href] = linkOnPage(text);
        ASSERT_TRUE(page);
        page->followLink(href);
    }

    // Also waits for the query of the user's name that follows a sign-in: the stand-in hands a
    // scripted failure to the next call it receives, which must be the upload.
    void signIn()
    {
        // The log size is taken first so only calls made by this sign-in are counted.
        const auto from = standInLogSize();
        tap("Sign in");
        followLink("Log in");
        followLink("Allow");
        ASSERT_TRUE(runMainUntil([&] { return navigation->topViewController() == screen; }, 30));
        // signIn returns only after the third call to this path since it began, so a failure
        // scripted afterwards reaches the upload rather than one of these calls.
        ASSERT_TRUE(runMainUntil([&] { return callsTo("/facebook/api/restserver.php", from) == 3; }, 30));
    }

    // Share, the short wait before the upload, then the upload's outcome alert.
    std::shared_ptr<platform::AlertView> shareAndWait()
    {
        screen->mTitle()->setText("Holiday");
        tap("Share");
        platform::RunLoop::main().runFor(0.6);
        // Alerts tagged 555 are passed over. The result is not asserted here, so on timeout the
        // caller gets whatever alert is last, possibly null.
        runMainUntil([] { return lastAlert() && lastAlert()->tag() != 555; }, 60);
        return lastAlert();
    }

    static std::size_t callsTo(const std::string& path, std::size_t from)
    {
        // Entries that are not dictionaries are never counted.
        auto log = standInLogSince(from);
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const platform::Value& entry) {
            return entry.dictionary() && entry.dictionary()->get("path").stringValue() == path;
        }));
    }

    // The last request of the stand-in for the given path.
    static platform::Dictionary lastRequest(const std::string& path)
    {
        // A missing log counts as empty. Scanning from the back returns the newest match, and an
        // empty dictionary is returned when nothing matches.
        auto log = servicesStandIn()->log().value_or(platform::Array {});
        for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
            if (entry->dictionary() && entry->dictionary()->get("path").stringValue() == path)
                return *entry->dictionary();
        }
        return {};
    }

    std::shared_ptr<VKVideo> video;
    std::shared_ptr<VKVideoShareController> share;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<NXFacebookViewController> screen;
};

TEST_F(FacebookScreenTest, SigningInAsksForTheVideoPermissionAndTheVideoArrivesWhole)
{
    EXPECT_EQ(screen->mStatusLabel()->text(), "Not Logged in.");
    EXPECT_FALSE(screen->mShareButton()->isEnabled());
    signIn();
    EXPECT_EQ(screen->mStatusLabel()->text(), "Logged in.");
    EXPECT_TRUE(NXFacebookManager::sharedManager()->canUploadToFacebook());

    auto outcome = shareAndWait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message(), "Video Uploaded successfully.");
    EXPECT_EQ(lastRequest("/facebook/video/restserver.php").get("verdict").stringValue(), "ok");
    // The body must be strictly larger than the video file, so an upload that carried only part of
    // the file fails this check.
    const auto size = std::filesystem::file_size(video->getAbsouluteMediaPath());
    EXPECT_GT(
        static_cast<std::uint64_t>(lastRequest("/facebook/video/restserver.php").get("body_size").longValue()), size);

    // Sign-out is checked without running the main loop, so it must take effect at once.
    tap("Sign out");
    EXPECT_EQ(screen->mStatusLabel()->text(), "Not Logged in.");
    EXPECT_FALSE(NXFacebookManager::sharedManager()->canUploadToFacebook());
}

// The sign-in stands whatever the address the login page leads to then does (the token is in
// that address), and "Don't Allow" on the permission page comes back to the screen, signed in
// but without the permission, so that an upload is refused as disabled.
TEST_F(FacebookScreenTest, SignInSurvivesItsLandingPageAndRefusingThePermissionComesBack)
{
    const struct {
        const char* landing;
        const char* permission;
    } cases[] = {
        { "nolanding", "Allow" },
        { "droplanding", "Allow" },
        { nullptr, "Don't Allow" },
    };
    for (const auto& c : cases) {
        // The refusal case has no landing, so it is traced by its permission text.
        SCOPED_TRACE(c.landing ? c.landing : c.permission);
        tap("Sign in");
        auto [login, href] = linkOnPage("Log in");
        ASSERT_TRUE(login);
        if (c.landing) {
            // The failure is scripted only after the login page has loaded, so it applies to the
            // request the login link makes and not to the page itself.
            ASSERT_TRUE(servicesStandIn()->fail("facebook", c.landing));
        }
        login->followLink(href);
        followLink(c.permission);
        ASSERT_TRUE(runMainUntil([&] { return navigation->topViewController() == screen; }, 30));
        EXPECT_EQ(screen->mStatusLabel()->text(), "Logged in.");
        // After "Don't Allow" canUploadToFacebook is still true; the refusal shows only when
        // sharing.
        EXPECT_TRUE(NXFacebookManager::sharedManager()->canUploadToFacebook());
        if (!c.landing) {
            auto outcome = shareAndWait();
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->title(), "Upload disabled");
            // The outcome alert and any progress alert left up are dismissed, and the loop signs
            // out, so the next case starts again from "Sign in".
            outcome->pressButtonAtIndex(0);
            if (auto progress = screen->mCancelAlertView())
                progress->pressButtonAtIndex(0);
        }
        tap("Sign out");
    }
}

TEST_F(FacebookScreenTest, TheServicesErrorsAreToldByCode)
{
    signIn();
    const struct {
        const char* code;
        const char* title;
        const char* message;
    } cases[] = {
        { "261", "Upload disabled",
            "Video Upload not enabled on your Facebook account. Go to 'Edit Applications' page to enable." },
        { "350", "Upload Error", "Video file is too large." },
        { "351", "Upload Error", "Video file was corrupt or invalid." },
        { "352", "Upload Error", "Video file format is not supported." },
        { "1009", "Upload Error", "Upload failed due to network error." },
        { "4", "Upload Error", "An unknown error occurred. Please resubmit the request." },
    };
    for (const auto& test : cases) {
        // Each code is scripted just before its share. The alerts are dismissed and the loop is
        // run briefly so the next share starts with nothing left over.
        ASSERT_TRUE(servicesStandIn()->fail("facebook", test.code));
        auto outcome = shareAndWait();
        ASSERT_TRUE(outcome) << test.code;
        EXPECT_EQ(outcome->title(), test.title) << test.code;
        EXPECT_EQ(outcome->message(), test.message) << test.code;
        outcome->pressButtonAtIndex(0);
        if (auto progress = screen->mCancelAlertView())
            progress->pressButtonAtIndex(0);
        platform::RunLoop::main().runFor(0.1);
    }
    // An expired session signs the screen out.
    ASSERT_TRUE(servicesStandIn()->fail("facebook", "102"));
    auto expired = shareAndWait();
    ASSERT_TRUE(expired);
    EXPECT_EQ(screen->mStatusLabel()->text(), "Not Logged in.");
    EXPECT_FALSE(NXFacebookManager::sharedManager()->canUploadToFacebook());
}

TEST_F(FacebookScreenTest, CancellingTheUploadShowsNoOutcome)
{
    signIn();
    // "hold" keeps the upload open so there is a request still loading to cancel.
    ASSERT_TRUE(servicesStandIn()->fail("facebook", "hold"));
    tap("Share");
    platform::RunLoop::main().runFor(0.6);
    // The request must exist and be loading before the cancel, so the cancel hits an upload in
    // flight.
    ASSERT_TRUE(runMainUntil([&] { return screen->mUpLoadRequest() && screen->mUpLoadRequest()->loading(); }, 30));
    auto progress = screen->mCancelAlertView();
    ASSERT_TRUE(progress);
    progress->pressButtonAtIndex(0);
    platform::RunLoop::main().runFor(1.0);
    // After the cancel the request is gone and no alert is visible at all, not even a failure.
    EXPECT_FALSE(screen->mUpLoadRequest());
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(FacebookScreenTest, PhotoModeHidesShareAndKeepsTheCaption)
{
    auto photo = NXFacebookViewController::initWithNibNameBundle();
    // Photo mode is set before the push, and the Share button is already hidden right after it.
    photo->setIsRequestForPhotoUpload(true);
    navigation->pushViewController(photo, false);
    EXPECT_TRUE(photo->mShareButton()->isHidden());
    photo->mPhotoCaption()->setText("At the beach");
    // Going back hands the typed caption to the shared manager as its title.
    photo->goBack();
    EXPECT_EQ(NXFacebookManager::sharedManager()->title(), "At the beach");
}

TEST_F(FacebookScreenTest, TheDescriptionTakesSeveralLinesAboveTheKeyboardUntilDone)
{
    expectDescriptionEditing(*screen, *screen->mDescription(), *screen->mScrollView(), 140);
}

}
