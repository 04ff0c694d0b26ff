#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Classes/Share/TwitterUploader/RTTwitterQueryController.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequestError.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterOAuthEngine.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterPINViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/HTTPTestServers.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"
#include "Support/TestHome.h"
#include "TwitterStandInSignIn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

class TwitterScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::AlertView::resetRecord();
        screen_ = NXTwitterViewController::initWithNibName(NXTwitterViewController::VideoLayout);
        screen_->view();
    }

    std::pair<std::string, std::string> lastAlert() const
    {
        auto shown = platform::AlertView::shownAlerts();
        if (shown.empty())
            return {};
        return { shown.back()->title(), shown.back()->message() };
    }

    void TearDown() override { platform::Reachability::shared().setOverride(std::nullopt); }

    // Starts a sign-in with the screen's button, as a person does; the PIN screen it presents.
    std::shared_ptr<ZWTwitterPINViewController> startSignIn()
    {
        screen_->loginLogout(*screen_->mVideoLoginButton());
        pelmo::test::runMainUntil([&] { return static_cast<bool>(screen_->modalViewController()); }, 30);
        return std::dynamic_pointer_cast<ZWTwitterPINViewController>(screen_->modalViewController());
    }

    TestHome home_;
    std::shared_ptr<NXTwitterViewController> screen_;
};

const std::pair<std::string, std::string> networkTexts()
{
    return { platform::localizedString("NETWORK_ALERT_TITLE"), platform::localizedString("NETWORK_ALERT_BODY") };
}

std::pair<std::string, std::string> refusal(int code)
{
    return { "Upload Error", "Unable to upload due to internal error (" + std::to_string(code) + ")." };
}

}

// A failed sign-in always frees both buttons and clears canUpload; what it says depends on the code.
// A token step that timed out is the network's fault, not the password's.
TEST_F(TwitterScreen, SignInFailureAlerts)
{
    const std::pair<std::string, std::string> mismatch { "Login Error", "User ID or Password mismatch." };
    struct Case {
        std::optional<ZWTwitterError> error;
        std::optional<std::pair<std::string, std::string>> alert;
    };
    const std::vector<Case> cases = { { ZWTwitterError { "Any", -1010, "" }, std::nullopt },
        { ZWTwitterError { "Any", -1001, "" }, networkTexts() },
        { ZWTwitterOAuthEngine::tokenStepError(KLQHTTPRequestError::timedOut()), networkTexts() },
        { std::nullopt, mismatch }, { ZWTwitterError { "Any", 401, "" }, mismatch } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error ? c.error->domain + " " + std::to_string(c.error->code) : "no error");
        platform::AlertView::resetRecord();
        NXTwitterManager::sharedManager()->setCanUpload(true);
        screen_->mVideoLoginButton()->setEnabled(false);
        screen_->authenticationFailed(c.error);
        EXPECT_TRUE(screen_->mVideoLoginButton()->isEnabled());
        EXPECT_FALSE(NXTwitterManager::sharedManager()->canUpload());
        if (c.alert) {
            EXPECT_EQ(lastAlert(), *c.alert);
        } else {
            EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
        }
    }
}

// The sign-in's token steps run while the screen keeps answering (a step the service holds leaves
// the PIN screen waiting, and Cancel ends it quietly), and a step that cannot reach the service is
// told as no network, not as a wrong password.
TEST_F(TwitterScreen, SignInStepsNeitherBlockNorBlameThePassword)
{
    ASSERT_TRUE(servicesStandIn());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(servicesStandIn()->fail("twitter", "hold"));
    auto pin = startSignIn();
    ASSERT_TRUE(pin);
    EXPECT_FALSE(pin->webView()->request()) << "the request token cannot have come yet";
    pin->cancel();
    EXPECT_TRUE(screen_->mVideoLoginButton()->isEnabled());
    EXPECT_TRUE(platform::AlertView::shownAlerts().empty());

    platform::UserDefaults::standard().setTransientObjectForKey(
        platform::Value("https://127.0.0.1:" + std::to_string(pelmo::test::freeLoopbackPort()) + "/oauth"),
        VKSettingsKeys::TwitterOAuthURL);
    ASSERT_TRUE(startSignIn());
    ASSERT_TRUE(pelmo::test::runMainUntil([] { return !platform::AlertView::shownAlerts().empty(); }, 30));
    EXPECT_EQ(lastAlert(), networkTexts());
    EXPECT_TRUE(screen_->mVideoLoginButton()->isEnabled());
}

// The upload's failure closes the progress alert from code (so the post is not cancelled by it)
// and names the refusal by its code; only a service that was never heard (here one silent past the
// client's time limit) gets the network texts.
TEST_F(TwitterScreen, UploadFailureAlertsAndTheProgressAlert)
{
    const std::vector<std::pair<ZWTwitterError, std::pair<std::string, std::string>>> cases = {
        { { "TwitVid", 1001, "" }, { "Upload Error", "An unknown error occurred. Please resubmit the request." } },
        { { "TwitVid", 1002, "" },
            { "Upload Error", "The file you are trying to upload might be missing or corrupted." } },
        { { "TwitVid", 1003, "" }, { "Upload Error", "Message string length exceeds 115 characters." } },
        { { "TwitVid", 1004, "" }, refusal(1004) },
        { { "URLError", platform::URLError::timedOut, "" }, networkTexts() },
    };
    for (const auto& [error, alert] : cases) {
        SCOPED_TRACE(error.code);
        platform::AlertView::resetRecord();
        screen_->displayProgress();
        auto progress = screen_->mCancelAlertView();
        ASSERT_TRUE(progress && progress->isVisible());
        EXPECT_EQ(progress->tag(), NXTwitterViewController::progressAlertTag);
        screen_->videoUploadFailedWithError(error);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(progress->tag(), NXTwitterViewController::closedProgressAlertTag);
        EXPECT_FALSE(screen_->mCancelAlertView());
        EXPECT_EQ(lastAlert(), alert);
    }
}

// TwitVid refusing the sign-in or the upload, or answering what cannot be read, is said to be a
// refusal with its code while the network works; a connection lost or never made is no network.
TEST_F(TwitterScreen, TwitVidRefusalsAreNotToldAsNoNetwork)
{
    ASSERT_TRUE(servicesStandIn());
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(twitter_test::accessData()), VKSettingsKeys::TAT);
    const auto movie = home_.root() / "tmp" / "movie.mov";
    std::ofstream(movie, std::ios::binary) << std::string(50000, 'm');
    const auto post = [&] {
        platform::AlertView::resetRecord();
        auto queries = RTTwitterQueryController::initWithSavedAuthCredentials();
        queries->setDelegate(screen_);
        queries->uploadAndPostVideoAtPathWithMessageInfo(movie, "My video", {});
        EXPECT_TRUE(pelmo::test::runMainUntil([] { return !platform::AlertView::shownAlerts().empty(); }, 30));
        return lastAlert();
    };
    const std::vector<std::pair<std::vector<const char*>, std::pair<std::string, std::string>>> cases = {
        { { "401" }, refusal(401) },
        { { "403" }, refusal(403) },
        { { "503" }, refusal(503) },
        { { "pass", "503" }, refusal(503) },
        { { "malformed" }, refusal(platform::URLError::badServerResponse) },
        { { "cut" }, networkTexts() },
    };
    for (const auto& [failures, alert] : cases) {
        SCOPED_TRACE(failures.back() + std::string(" after ") + std::to_string(failures.size() - 1));
        for (const char* failure : failures)
            ASSERT_TRUE(servicesStandIn()->fail("twitvid", failure));
        EXPECT_EQ(post(), alert);
    }
    platform::UserDefaults::standard().setTransientObjectForKey(
        platform::Value("https://127.0.0.1:" + std::to_string(pelmo::test::freeLoopbackPort()) + "/api"),
        VKSettingsKeys::TwitVidAPIURL);
    EXPECT_EQ(post(), networkTexts()) << "a connection refused";
}

TEST_F(TwitterScreen, LeavingKeepsTheTypedMessageForPhotoTweets)
{
    screen_->mDescription()->setText("typed, never posted");
    screen_->goBack();
    EXPECT_EQ(NXTwitterManager::sharedManager()->description(), "typed, never posted");
}

// Typing scrolls the screen up by the layout's editing offset; the sign-in state and the message's
// field must stay between the bar and the handset's keyboard (216 points high), in view.
TEST_F(TwitterScreen, TypingKeepsTheMessageAndTheSignInStateInView)
{
    constexpr double keyboardTop = 480 - 216;
    platform::VirtualClock clock;
    platform::Application::reset();
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    window->makeKeyAndVisible();
    auto navigation = platform::NavigationController::create(screen_);
    window->addSubview(navigation->view());
    window->layoutIfNeeded();

    const auto& message = screen_->mDescription();
    window->tap(message->convertPointToView({ message->bounds().midX(), message->bounds().midY() }, nullptr));
    ASSERT_TRUE(message->isEditing());
    platform::RunLoop::main().runFor(1.0);

    auto& bar = navigation->navigationBar();
    const double barBottom = bar.convertRectToView(bar.bounds(), nullptr).maxY();
    // The sign-in button sits on the state's row.
    const std::vector<std::shared_ptr<platform::View>> kept { message->superview(), screen_->mVideoLoginButton() };
    for (const auto& view : kept) {
        const auto shown = view->convertRectToView(view->bounds(), nullptr);
        EXPECT_GE(shown.minY(), barBottom) << "under the bar";
        EXPECT_LE(shown.maxY(), keyboardTop) << "under the keyboard";
    }
    platform::Application::reset();
}
