#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterPINViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/HTTPTestServers.h"
#include "Platform/Foundation/RunLoop.h"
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

#include <gtest/gtest.h>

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

}

// A failed sign-in always frees both buttons and clears canUpload; what it says depends on the code.
TEST_F(TwitterScreen, SignInFailureAlerts)
{
    const std::pair<std::string, std::string> mismatch { "Login Error", "User ID or Password mismatch." };
    struct Case {
        std::optional<int> code;
        std::optional<std::pair<std::string, std::string>> alert;
    };
    const std::vector<Case> cases = { { -1010, std::nullopt }, { -1001, networkTexts() }, { std::nullopt, mismatch },
        { 401, mismatch } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or(0));
        platform::AlertView::resetRecord();
        NXTwitterManager::sharedManager()->setCanUpload(true);
        screen_->mVideoLoginButton()->setEnabled(false);
        std::optional<ZWTwitterError> error;
        if (c.code)
            error = ZWTwitterError { "Any", *c.code, "" };
        screen_->authenticationFailed(error);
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
// and names the refusal by its code; other codes get the network texts.
TEST_F(TwitterScreen, UploadFailureAlertsAndTheProgressAlert)
{
    const std::vector<std::pair<int, std::string>> cases = {
        { 1001, "An unknown error occurred. Please resubmit the request." },
        { 1002, "The file you are trying to upload might be missing or corrupted." },
        { 1003, "Message string length exceeds 115 characters." },
        { 1004, "Unable to upload due to internal error (1004)." },
        { 503, "" },
    };
    for (const auto& [code, message] : cases) {
        SCOPED_TRACE(code);
        platform::AlertView::resetRecord();
        screen_->displayProgress();
        auto progress = screen_->mCancelAlertView();
        ASSERT_TRUE(progress && progress->isVisible());
        EXPECT_EQ(progress->tag(), NXTwitterViewController::progressAlertTag);
        screen_->videoUploadFailedWithError({ "TwitVid", code, "" });
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(progress->tag(), NXTwitterViewController::closedProgressAlertTag);
        EXPECT_FALSE(screen_->mCancelAlertView());
        if (message.empty()) {
            EXPECT_EQ(lastAlert(), networkTexts());
        } else {
            EXPECT_EQ(lastAlert(), std::make_pair(std::string("Upload Error"), message));
        }
    }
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
