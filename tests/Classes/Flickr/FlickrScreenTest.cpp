/*
 * Drives the Flickr screen through a web sign-in and sign-out, and through editing the upload
 * description. The sign-in test taps Sign in and waits for the login page in the screen's web
 * view. It then plays the browser's part with curl, asking the service to approve and reading the
 * redirect address, which it hands to NXFlickrManager as the system would. The manager's login
 * status, the stored token and the screen's label show the outcome.
 */
#include "Classes/Flickr/NXFlickrManager.h"
#include "Classes/Flickr/NXFlickrViewController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/AccountScreenFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/WebView.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"

#include <gtest/gtest.h>

namespace {

using pelmo::test::runMainUntil;

class FlickrScreenTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        // Sign-in needs the service from servicesStandIn. A fatal failure in SetUp skips the test
        // body.
        ASSERT_TRUE(servicesStandIn());
        screen = NXFlickrViewController::create();
        navigation = present(screen, false);
    }

    // What the browser does with the page's approval: the service answers with the address that
    // opens the application, which the system hands to it.
    std::string approvalAddress(const std::string& loginPage)
    {
        // -D - writes the response headers to standard output and -o /dev/null drops the body. The
        // certificate authority lets curl verify the service's TLS. Appending &approve=1 assumes
        // the login page already has a query string.
        auto headers = pelmo::test::runProgram({ "curl", "-s", "-D", "-", "-o", "/dev/null", "--cacert",
            servicesStandIn()->certificateAuthority(), loginPage + "&approve=1" });
        const std::string marker = "location: ";
        // A lowercase copy finds the header whatever its case. Lowercasing keeps the length, so
        // the offset found also slices the original text. A failed run gives an empty copy, so the
        // function returns an empty answer before headers is dereferenced.
        std::string text = headers.value_or("");
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto at = text.find(marker);
        if (at == std::string::npos)
            return "";
        // The value ends at the carriage return. When there is none, substr takes the rest of the
        // text.
        auto end = headers->find('\r', at);
        return headers->substr(at + marker.size(), end - at - marker.size());
    }

    std::shared_ptr<NXFlickrViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(FlickrScreenTest, TheWebSignInComesBackThroughTheApplicationsAddress)
{
    tap("Sign in");
    auto page = screen->mWebController();
    ASSERT_TRUE(page);
    auto webView = std::dynamic_pointer_cast<platform::WebView>(page->view());
    ASSERT_TRUE(webView);
    EXPECT_TRUE(webView->scalesPageToFit());
    // Waits up to 30 for the approval text to appear, so the page has loaded before its address is
    // read.
    ASSERT_TRUE(runMainUntil([&] { return find(webView, "OK, I'll authorize it") != nullptr; }, 30));
    const std::string loginPage = webView->request()->url.string();

    const std::string answer = approvalAddress(loginPage);
    ASSERT_TRUE(answer.starts_with("pelmo://flickr-auth?frob=")) << answer;
    EXPECT_TRUE(NXFlickrManager::sharedManager()->applicationHandleOpenURL(platform::Application::shared(), answer));
    ASSERT_TRUE(runMainUntil([&] { return NXFlickrManager::sharedManager()->loginStatus(); }, 30));
    settle();
    EXPECT_EQ(screen->mLoginState()->text(), "Logged in.");
    // Signing in must leave the Flickr screen on top of the navigation stack.
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(NXFlickrManager::sharedManager()->flickrUserName(), "standin-user");
    EXPECT_TRUE(platform::UserDefaults::standard().stringForKey(VKSettingsKeys::FlickrAuthToken));
    // The same answer a second time is not taken.
    EXPECT_FALSE(NXFlickrManager::sharedManager()->applicationHandleOpenURL(platform::Application::shared(), answer));

    tap("Sign out");
    EXPECT_EQ(screen->mLoginState()->text(), "Not Logged in.");
    // Signing out removes the stored token as well as changing the label.
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey(VKSettingsKeys::FlickrAuthToken));
}

TEST_F(FlickrScreenTest, TheDescriptionTakesSeveralLinesAboveTheKeyboardUntilDone)
{
    expectDescriptionEditing(*screen, *screen->mDescription(), *screen->mScrollView(), 140);
    tap("Back");
    // Going back must store the edited description, line break included, in the manager.
    EXPECT_EQ(NXFlickrManager::sharedManager()->description(), "First line\nsecond");
}

}
