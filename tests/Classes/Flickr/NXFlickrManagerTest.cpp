/*
 * Checks NXFlickrManager without its screen: which answer addresses yield a frob, and when such an
 * address is accepted. It also checks how a stored token resumes a session and how signing out
 * clears it. Each test runs on the HomeTest fixture.
 */
#include "Classes/Flickr/NXFlickrManager.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// Counts flickrDidLogin calls so a test can check that the delegate hears a login exactly once.
class Listener : public NXFlickrManagerDelegate {
public:
    void flickrDidLogin() override { ++logins; }
    int logins = 0;
};

using NXFlickrManagerTest = HomeTest;

TEST_F(NXFlickrManagerTest, OnlyTheServicesAnswerAddressGivesAFrob)
{
    struct Case {
        const char* url;
        std::optional<std::string> frob;
    };
    // The frobs accepted here use only letters, digits and hyphens, and a trailing slash or extra
    // parameters are allowed. No frob comes from an empty, missing or repeated frob, or one with
    // other characters. The same holds for another host, a host that merely begins with the
    // expected one, or another scheme.
    const Case cases[] = {
        { "pelmo://flickr-auth?frob=72157-1f5d8e5e9f1c4a8d-123", "72157-1f5d8e5e9f1c4a8d-123" },
        { "pelmo://flickr-auth/?x=1&frob=abc-12", "abc-12" },
        { "pelmo://flickr-auth?frob=", std::nullopt },
        { "pelmo://flickr-auth?fro", std::nullopt },
        { "pelmo://flickr-auth", std::nullopt },
        { "pelmo://flickr-auth?frob=1&frob=2", std::nullopt },
        { "pelmo://flickr-auth?frob=../../etc", std::nullopt },
        { "pelmo://flickr-auth?frob=1%00; DROP", std::nullopt },
        { "pelmo://evil.example?frob=123", std::nullopt },
        { "pelmo://flickr-auth.evil.example?frob=123", std::nullopt },
        { "other://flickr-auth?frob=123", std::nullopt },
        { "https://flickr-auth?frob=123", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& test : cases)
        EXPECT_EQ(NXFlickrManager::frobOfURL(test.url), test.frob) << test.url;
}

TEST_F(NXFlickrManagerTest, AnAddressIsTakenOnlyOnceAndOnlyWhileASignInWaits)
{
    auto manager = NXFlickrManager::sharedManager();
    auto& application = platform::Application::shared();
    const std::string answer = "pelmo://flickr-auth?frob=123-abc";
    // Before expectSignInAnswer, even a well-formed answer is refused.
    EXPECT_FALSE(manager->applicationHandleOpenURL(application, answer));
    manager->expectSignInAnswer();
    // A malformed answer is refused while the wait stays open, since the next valid answer is
    // still accepted.
    EXPECT_FALSE(manager->applicationHandleOpenURL(application, "pelmo://flickr-auth?nofrob"));
    // The address below goes nowhere: the request it starts is cancelled before the test ends.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:9/rest/"), FlickrAPIContext::RESTURLKey);
    // Accepting the answer starts the token request. The same address a second time is refused
    // because the wait has been used up.
    EXPECT_TRUE(manager->applicationHandleOpenURL(application, answer));
    EXPECT_TRUE(manager->flickrRequest()->isRunning());
    EXPECT_FALSE(manager->applicationHandleOpenURL(application, answer));
    manager->doLogout();
}

TEST_F(NXFlickrManagerTest, AStoredTokenResumesWithoutARequestAndSigningOutForgetsIt)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value("stored-token"), VKSettingsKeys::FlickrAuthToken);
    auto listener = std::make_shared<Listener>();
    auto manager = NXFlickrManager::sharedManager();
    // Resuming from the stored token reports success and calls the delegate at once. It sets the
    // token on the context without starting any request.
    EXPECT_TRUE(manager->resumeSessionWithDelegate(listener));
    EXPECT_EQ(listener->logins, 1);
    EXPECT_TRUE(manager->canUploadToFlickr());
    EXPECT_EQ(manager->flickrContext()->authToken(), "stored-token");
    EXPECT_FALSE(manager->flickrRequest()->isRunning());

    // A cookie for the service's site is stored first and asserted present. The empty cookie list
    // after doLogout then shows that signing out removed it.
    platform::HTTPCookieStorage::shared().setCookiesFromResponse(
        { { "Set-Cookie", "session=1; Path=/; Max-Age=3600" } }, *platform::URL::parse("https://www.flickr.com/"));
    ASSERT_FALSE(platform::HTTPCookieStorage::shared().cookies().empty());
    manager->doLogout();
    EXPECT_FALSE(manager->canUploadToFlickr());
    EXPECT_FALSE(defaults.stringForKey(VKSettingsKeys::FlickrAuthToken));
    EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());
}

}
