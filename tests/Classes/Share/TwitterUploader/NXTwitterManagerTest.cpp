#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/RTTwitterQueryController.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterPINViewController.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/WebView.h"
#include "Support/ConsoleCapture.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"
#include "Support/TestHome.h"
#include "TwitterStandInSignIn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace pelmo::test;

namespace {

// What a screen using the manager hears, as words.
class Screen : public NXTwitterManagerDelegate {
public:
    void queryExecutionCancelled() override { heard.push_back("query cancelled"); }
    void queryExecutionFailed(const ZWTwitterError& e) override
    {
        heard.push_back("query failed " + std::to_string(e.code));
    }
    void queryExecutedWithInfo(const platform::Value&) override { heard.push_back("query done"); }
    void twitterDidLogin() override { heard.push_back("did login"); }
    void networkError() override { heard.push_back("network error"); }
    void authenticatedWithInfo(const platform::Value&) override { heard.push_back("signed in"); }
    void authenticationFailed(const std::optional<ZWTwitterError>&) override { heard.push_back("sign-in failed"); }
    void authenticationCancelled() override { heard.push_back("sign-in cancelled"); }
    void photoUploadSucceededWithInfo(const platform::Value&) override { heard.push_back("photo posted"); }
    void photoUploadFailedWithError(const ZWTwitterError& e) override
    {
        heard.push_back("photo failed " + e.domain + " " + std::to_string(e.code));
    }
    void videoUploadSucceededWithInfo(const platform::Value&) override { heard.push_back("video posted"); }
    void videoUploadFailedWithError(const ZWTwitterError& e) override
    {
        heard.push_back("video failed " + e.domain + " " + std::to_string(e.code));
    }
    // What the query controller and a photo request tell directly, without the manager.
    void queryExecutedInfo(const std::string& query, const platform::Value&) override
    {
        heard.push_back("answered " + query);
    }
    void queryExecutionFailedInfo(const std::string& query, const ZWTwitterError& e) override
    {
        heard.push_back("failed " + query + " " + std::to_string(e.code));
    }
    void presentModalViewControllerAnimated(const std::shared_ptr<platform::ViewController>& c, bool) override
    {
        pin = std::dynamic_pointer_cast<ZWTwitterPINViewController>(c);
        tatWhenShown = RTTwitterQueryController::isTwitterLoggedIn();
        cookiesWhenShown = platform::HTTPCookieStorage::shared().cookies().size();
    }
    std::vector<std::string> heard;
    std::shared_ptr<ZWTwitterPINViewController> pin;
    bool tatWhenShown = true;
    std::size_t cookiesWhenShown = 99;
};

class NXTwitterManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(servicesStandIn());
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        screen_ = std::make_shared<Screen>();
    }
    void TearDown() override { platform::Reachability::shared().setOverride(std::nullopt); }

    // Signs in on the PIN screen the manager had presented, as a person would.
    void completePINSignIn()
    {
        ASSERT_TRUE(screen_->pin);
        screen_->pin->view();
        screen_->pin->viewDidAppear(false);
        ASSERT_TRUE(runMainUntil([&] { return screen_->pin->webView()->request().has_value(); }, 30));
        // The page's load and the test's own request would set up TLS on two threads at once,
        // which the TLS library has been seen to crash on; a person reads the page once it is there.
        ASSERT_TRUE(runMainUntil([&] { return !screen_->pin->webView()->isLoading(); }, 30));
        auto pin = twitter_test::pinFromAuthorizePage(screen_->pin->webView()->request()->url.string());
        ASSERT_TRUE(pin);
        screen_->pin->pinField()->setText(*pin);
        screen_->pin->done();
        // The outcome is told as the access data is kept.
        ASSERT_TRUE(runMainUntil([] { return RTTwitterQueryController::isTwitterLoggedIn(); }, 30));
    }

    std::vector<std::string> pathsSince(std::size_t before)
    {
        std::vector<std::string> paths;
        for (const auto& entry : standInLogSince(before))
            paths.push_back(entry.dictionary()->get("path").stringValue());
        return paths;
    }

    TestHome home_;
    std::shared_ptr<Screen> screen_;
};

}

TEST_F(NXTwitterManagerTest, SavedSignInCountsWithoutAnyTraffic)
{
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(twitter_test::accessData()), VKSettingsKeys::TAT);
    const auto before = standInLogSize();
    auto manager = NXTwitterManager::sharedManager();
    EXPECT_TRUE(manager->loginStatus());
    manager->resumeSessionWithDelegate(screen_);
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "did login" });
    EXPECT_EQ(standInLogSize(), before);
}

// A sign-in starts from nothing: the saved sign-in and every cookie are gone before the PIN
// screen shows. Without the application's keys no sign-in is tried at all.
TEST_F(NXTwitterManagerTest, SignInSignsOutFirstAndNeedsTheKeys)
{
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("oauth_token=a&oauth_token_secret=b"), VKSettingsKeys::TAT);
    platform::HTTPCookie cookie { "session", "1", "example.com", "/" };
    platform::HTTPCookieStorage::shared().setCookie(cookie);
    NXTwitterManager::sharedManager()->doLoginWithDelegate(screen_);
    ASSERT_TRUE(screen_->pin);
    EXPECT_FALSE(screen_->tatWhenShown);
    EXPECT_EQ(screen_->cookiesWhenShown, 0u);
    completePINSignIn();
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "signed in" });
    EXPECT_TRUE(RTTwitterQueryController::isTwitterLoggedIn());

    // (The log is read before and after: reading it points the settings at the stand-in again.)
    const auto before = standInLogSize();
    platform::UserDefaults::standard().setTransientObjectForKey(
        platform::Value(""), VKSettingsKeys::TwitterConsumerKey);
    screen_->heard.clear();
    {
        pelmo::test::ConsoleCapture console;
        NXTwitterManager::sharedManager()->doLoginWithDelegate(screen_);
        // The screen says only that the sign-in failed; the console says why.
        EXPECT_NE(
            console.error().find("TwitterConsumerKey and TwitterConsumerSecret of the credentials file are empty"),
            std::string::npos)
            << console.error();
    }
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "sign-in failed" });
    EXPECT_EQ(standInLogSize(), before);

    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    screen_->heard.clear();
    NXTwitterManager::sharedManager()->doLoginWithDelegate(screen_);
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "network error" });
}

// Following while signed out signs in first; the prompt hears the follow's outcome and nothing of
// the sign-in. Following again is refused as already done (403); an expired token ends it once.
TEST_F(NXTwitterManagerTest, FollowWhileSignedOutSignsInThenFollows)
{
    auto manager = NXTwitterManager::sharedManager();
    const auto before = standInLogSize();
    manager->followDelegate("Quorvel", screen_);
    completePINSignIn();
    ASSERT_TRUE(runMainUntil([&] { return !screen_->heard.empty(); }, 30));
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "query done" });
    const auto paths = pathsSince(before);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), "/twitter/1/friendships/create/Quorvel.xml");

    for (const auto& [code, expected] : std::vector<std::pair<const char*, const char*>> {
             { nullptr, "query failed 403" }, { "401", "query failed 401" } }) {
        screen_->heard.clear();
        if (code) {
            ASSERT_TRUE(servicesStandIn()->fail("twitter", code));
        }
        manager->followDelegate(code ? "Someone" : "Quorvel", screen_);
        ASSERT_TRUE(runMainUntil([&] { return !screen_->heard.empty(); }, 30));
        runMainUntil([] { return false; }, 0.2);
        EXPECT_EQ(screen_->heard, std::vector<std::string> { expected });
    }
}

// A follow whose sign-in is cancelled is dropped: the next sign-in follows nobody.
TEST_F(NXTwitterManagerTest, CancelledSignInDropsThePendingFollow)
{
    auto manager = NXTwitterManager::sharedManager();
    manager->followDelegate("Quorvel", screen_);
    ASSERT_TRUE(screen_->pin);
    screen_->pin->view();
    screen_->pin->cancel();
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "query cancelled" });
    EXPECT_FALSE(manager->hasPendingFollow());

    screen_->heard.clear();
    const auto before = standInLogSize();
    manager->doLoginWithDelegate(screen_);
    completePINSignIn();
    runMainUntil([] { return false; }, 0.3);
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "signed in" });
    for (const auto& path : pathsSince(before))
        EXPECT_EQ(path.find("friendships"), std::string::npos);
}

// While a follow is under way, answers to any other request reach nobody; the follow's own answer
// does, and the follow went to the service as the account's friendship request.
TEST_F(NXTwitterManagerTest, AFollowAnswerForAnotherRequestIsIgnored)
{
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(twitter_test::accessData()), VKSettingsKeys::TAT);
    auto queries = RTTwitterQueryController::initWithSavedAuthCredentials();
    queries->setDelegate(screen_);
    const auto before = standInLogSize();
    queries->sendQueryParameters(RTTwitterQueryController::FollowUserQuery,
        { { RTTwitterQueryController::UserNameKey, platform::Value("Friend") } });
    queries->followUserInfoReceivedForRequest({}, "some-other-request");
    queries->requestFailedWithError("some-other-request", { "HTTP", 500, "" });
    EXPECT_TRUE(screen_->heard.empty());

    ASSERT_TRUE(runMainUntil([&] { return !screen_->heard.empty(); }, 30));
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "answered FollowUser" });
    const auto sent = standInLogSince(before);
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = *sent[0].dictionary();
    EXPECT_EQ(request.get("method").stringValue() + " " + request.get("path").stringValue() + " "
            + request.get("verdict").stringValue(),
        "POST /twitter/1/friendships/create/Friend.xml ok");
}

// Signing out forgets the saved sign-in and every cookie: a later share screen hears of no
// sign-in, and a photo request made then has no token to send.
TEST_F(NXTwitterManagerTest, SignOutForgetsTheSavedSignInAndTheCookies)
{
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(twitter_test::accessData()), VKSettingsKeys::TAT);
    platform::HTTPCookie cookie;
    cookie.name = "session";
    cookie.value = "1";
    cookie.domain = "example.com";
    cookie.path = "/";
    platform::HTTPCookieStorage::shared().setCookie(cookie);
    auto manager = NXTwitterManager::sharedManager();
    ASSERT_TRUE(manager->loginStatus());
    manager->doLogout();
    EXPECT_FALSE(manager->loginStatus());
    EXPECT_FALSE(RTTwitterQueryController::isTwitterLoggedIn());
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey(VKSettingsKeys::TAT).isNull());
    EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());

    manager->resumeSessionWithDelegate(screen_);
    EXPECT_TRUE(screen_->heard.empty());
    const auto before = standInLogSize();
    auto request = manager->preparePhotoUploadRequestForDelegate(screen_);
    ASSERT_TRUE(request);
    request->uploadAndPostImageDataWithMessage("picture", "message");
    EXPECT_EQ(screen_->heard, std::vector<std::string> { "photo failed KLQHTTPRequestErrorDomain 3" });
    EXPECT_EQ(standInLogSize(), before);
}

TEST(NXTwitterManagerTags, TagsText)
{
    EXPECT_EQ(NXTwitterManager::tagsText({}), " ");
    EXPECT_EQ(NXTwitterManager::tagsText({ "one" }), " @one");
    EXPECT_EQ(NXTwitterManager::tagsText({ "one", "two" }), " @one,@two");
}

namespace {

class VideoPost : public NXTwitterManagerTest {
protected:
    void SetUp() override
    {
        NXTwitterManagerTest::SetUp();
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value(twitter_test::accessData()), VKSettingsKeys::TAT);
        movie_ = home_.root() / "tmp" / "movie.mov";
        std::ofstream(movie_, std::ios::binary) << std::string(50000, 'm');
    }

    std::vector<std::string> post(std::shared_ptr<RTTwitterQueryController> queries, bool cancelAtOnce = false)
    {
        queries->setDelegate(screen_);
        queries->uploadAndPostVideoAtPathWithMessageInfo(movie_, "My video",
            { { "MediaTags", platform::Value(" @a") }, { "MediaGeoLattitude", platform::Value("51.500000") },
                { "MediaGeoLongitude", platform::Value("-0.120000") } });
        if (cancelAtOnce)
            queries->cancelVideoUpload();
        runMainUntil([&] { return !screen_->heard.empty(); }, 30);
        runMainUntil([] { return false; }, cancelAtOnce ? 1.0 : 0.2);
        return screen_->heard;
    }

    std::filesystem::path movie_;
};

}

// TwitVid's answers, as the service writes them: sign-in then upload; a failure (a revoked token,
// or a refusal with its code) renews the sign-in up to six attempts in all, re-sends an upload it
// failed and in the end names the service's code; a status id other than success is the error's
// domain and number, and no id is an unknown error. Tags and place go out under the service's own
// field names, which the stand-in checks.
TEST_F(VideoPost, TwitVidAnswers)
{
    struct Case {
        std::vector<const char*> failures;
        const char* heard;
        std::size_t signIns;
        std::size_t uploads;
    };
    const std::vector<Case> cases = {
        { {}, "video posted", 1, 1 },
        { { "fail" }, "video posted", 2, 1 },
        { { "fail", "fail", "fail", "fail", "fail", "fail" }, "video failed TwitVid 1001", 6, 0 },
        { { "pass", "1002" }, "video posted", 2, 2 },
        { { "pass", "sid:1003" }, "video failed 1003 1003", 1, 1 },
        { { "pass", "sid:abc" }, "video failed abc 0", 1, 1 },
        { { "noid" }, "video failed UnknownTwitVidError -1011", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard + std::string(" after ") + std::to_string(c.failures.size()) + " scripted");
        screen_->heard.clear();
        // "pass" lets that answer through unchanged.
        for (const char* failure : c.failures)
            ASSERT_TRUE(servicesStandIn()->fail("twitvid", failure));
        const auto before = standInLogSize();
        EXPECT_EQ(post(RTTwitterQueryController::initWithSavedAuthCredentials()), std::vector<std::string> { c.heard });
        const auto paths = pathsSince(before);
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/twitvid/api/authenticate"), static_cast<long>(c.signIns));
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/twitvid/api/uploadAndPost"), static_cast<long>(c.uploads));
        for (const auto& entry : standInLogSince(before))
            EXPECT_EQ(entry.dictionary()->get("verdict").stringValue(), "ok");
    }
}

// A cancelled post stops its request; an answer that was already on its way when the post was
// cancelled (a successful sign-in's, or a failure) then finds the controller waiting for nothing:
// it starts no upload and tells nobody.
TEST_F(VideoPost, WithoutSignInOrAfterCancelNothingIsPosted)
{
    EXPECT_EQ(post(RTTwitterQueryController::init()), std::vector<std::string> { "video failed Not Authorized 1001" });
    screen_->heard.clear();
    const auto before = standInLogSize();
    auto queries = RTTwitterQueryController::initWithSavedAuthCredentials();
    EXPECT_TRUE(post(queries, true).empty());

    class LateRequest : public TwitVidRequest {
    public:
        void stop() override { }
    };
    LateRequest late;
    queries->twitVidRequestDidAnswer(late,
        { { "status", platform::Value("ok") }, { "status_id", platform::Value("1111") },
            { "token", platform::Value("late-token") } });
    queries->twitVidRequestDidFail(late, { "HTTP", 503, "late" });
    runMainUntil([] { return false; }, 0.5);
    EXPECT_TRUE(screen_->heard.empty());
    for (const auto& path : pathsSince(before))
        EXPECT_NE(path, "/twitvid/api/uploadAndPost");
}

// The query controller's own photo posts: a request it makes for its delegate and starts at once,
// with the picture's bytes or its file.
TEST_F(VideoPost, TheQueryControllerStartsPhotoPosts)
{
    auto queries = RTTwitterQueryController::initWithSavedAuthCredentials();
    queries->setDelegate(screen_);
    const auto picture = home_.root() / "tmp" / "picture.jpg";
    std::ofstream(picture, std::ios::binary) << std::string(3000, 'p');
    const std::vector<std::function<std::shared_ptr<NXPhotoUploadRequest>()>> posts = {
        [&] { return queries->uploadAndPostImageDataWithMessage(std::string(3000, 'd'), "From bytes"); },
        [&] { return queries->uploadAndPostImageAtPathWithMessage(picture, "From a file"); },
    };
    for (const auto& start : posts) {
        screen_->heard.clear();
        const auto before = standInLogSize();
        auto request = start();
        ASSERT_TRUE(request);
        ASSERT_TRUE(runMainUntil([&] { return !screen_->heard.empty(); }, 30));
        EXPECT_EQ(screen_->heard, std::vector<std::string> { "photo posted" });
        EXPECT_EQ(pathsSince(before),
            (std::vector<std::string> { "/twitpic/1/upload.xml", "/twitter/1/statuses/update.xml" }));
    }
}
