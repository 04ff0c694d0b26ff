#include "Classes/Share/NXFollowUIController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/TwitterStandInSignIn.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// The camera screen as the prompt sees it.
class Owner : public platform::ViewController {
public:
    void freezeBottomBar(bool freeze) { frozen = freeze; }
    bool frozen = false;
};

std::optional<std::int64_t> launchCount()
{
    auto value = defaults().objectForKey(VKSettingsKeys::LaunchCount);
    return value.isNull() ? std::nullopt : std::optional(value.longValue());
}

}

// The count of returns to the foreground, from each stored state: absent on a fresh installation
// (the class's own first use counts too), due at 5 and at 10, retired after 10 for good.
TEST(NXFollowUIController, CountMakesThePromptDueAtFiveAndTen)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> count;
        std::optional<bool> shouldFollow;
        std::optional<std::int64_t> countAfter;
        bool dueAfter;
    };
    const std::vector<Case> cases = {
        { "fresh installation, first return", std::nullopt, std::nullopt, 2, false },
        { "fourth", 4, false, 5, true },
        { "sixth", 6, false, 7, false },
        { "ninth", 9, false, std::nullopt, true },
        { "retired", std::nullopt, false, std::nullopt, false },
        // From a settings file written elsewhere: one more would overflow.
        { "no count reaches it", std::numeric_limits<std::int64_t>::max(), false, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        if (c.count)
            defaults().setIntegerForKey(*c.count, VKSettingsKeys::LaunchCount);
        if (c.shouldFollow)
            defaults().setBoolForKey(*c.shouldFollow, VKSettingsKeys::ShouldFollow);
        // The class's first use in this process advances once by itself; a stored state above
        // stands for what a later process finds, so that first advance is spent on a fresh one.
        if (c.count || c.shouldFollow) {
            NXFollowUIController::shouldDisplayFollow();
            if (c.count)
                defaults().setIntegerForKey(*c.count, VKSettingsKeys::LaunchCount);
            else
                defaults().removeObjectForKey(VKSettingsKeys::LaunchCount);
            defaults().setBoolForKey(*c.shouldFollow, VKSettingsKeys::ShouldFollow);
        }
        NXFollowUIController::handleFollowDisplayStateOnLaunchCount();
        EXPECT_EQ(launchCount(), c.countAfter);
        EXPECT_EQ(NXFollowUIController::shouldDisplayFollow(), c.dueAfter);
    }
}

namespace {

class FollowPrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults().setIntegerForKey(5, VKSettingsKeys::LaunchCount);
        defaults().setBoolForKey(true, VKSettingsKeys::ShouldFollow);
        owner_ = std::make_shared<Owner>();
        owner_->view();
        prompt_ = NXFollowUIController::initWithOwner(
            owner_, [owner = owner_.get()](bool freeze) { owner->freezeBottomBar(freeze); });
        prompt_->setupFollowView();
        prompt_->addFollowView();
        platform::AlertView::resetRecord();
    }

    std::string lastAlert() const
    {
        auto shown = platform::AlertView::shownAlerts();
        return shown.empty() ? "" : shown.back()->message();
    }

    TestHome home_;
    std::shared_ptr<Owner> owner_;
    std::shared_ptr<NXFollowUIController> prompt_;
};

}

// Each outcome of a follow: what the user is told, whether the prompt retires, and that the
// bottom bar is free again.
TEST_F(FollowPrompt, Outcomes)
{
    struct Case {
        const char* name;
        std::function<void(NXFollowUIController&)> outcome;
        const char* message;
        bool retired;
    };
    const std::vector<Case> cases = {
        { "followed", [](auto& p) { p.queryExecutedWithInfo({}); }, "You are now following Quorvel on Twitter.", true },
        { "already",
            [](auto& p) {
                p.queryExecutionFailed({ "HTTP", 403, "" });
            },
            "You are already following Quorvel.", true },
        { "reserved",
            [](auto& p) {
                p.queryExecutionFailed({ "", -1010, "" });
            },
            "", false },
        { "other",
            [](auto& p) {
                p.queryExecutionFailed({ "HTTP", 503, "" });
            },
            "An unknown error occurred while following Quorvel. Please resubmit the request.", false },
        { "cancelled", [](auto& p) { p.queryExecutionCancelled(); }, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        prompt_->followQuorvel();
        EXPECT_TRUE(owner_->frozen);
        c.outcome(*prompt_);
        EXPECT_FALSE(owner_->frozen);
        EXPECT_EQ(lastAlert(), c.message);
        EXPECT_EQ(prompt_->isFollowViewVisible(), !c.retired);
        EXPECT_EQ(NXFollowUIController::shouldDisplayFollow(), !c.retired);
        EXPECT_EQ(launchCount().has_value(), !c.retired);
    }
}

// Follow, signed in, sends the service the friendship request for the product's own account, and
// the service's answer retires the prompt.
TEST_F(FollowPrompt, FollowSendsTheRequestForTheProductsAccount)
{
    ASSERT_TRUE(servicesStandIn());
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    defaults().setObjectForKey(platform::Value(twitter_test::accessData()), VKSettingsKeys::TAT);
    const auto before = standInLogSize();
    prompt_->followQuorvel();
    const bool retired = pelmo::test::runMainUntil([&] { return !prompt_->isFollowViewVisible(); }, 30);
    platform::Reachability::shared().setOverride(std::nullopt);
    ASSERT_TRUE(retired);
    EXPECT_EQ(lastAlert(), "You are now following Quorvel on Twitter.");
    const auto sent = standInLogSince(before);
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = *sent[0].dictionary();
    EXPECT_EQ(request.get("method").stringValue() + " " + request.get("path").stringValue() + " "
            + request.get("verdict").stringValue(),
        "POST /twitter/1/friendships/create/" + TwitterServiceSettings::followAccount() + ".xml ok");
}

TEST_F(FollowPrompt, LaterHidesTheBoxUntilTheNextDueCount)
{
    const auto count = launchCount();
    prompt_->followLater();
    EXPECT_FALSE(prompt_->isFollowViewVisible());
    EXPECT_FALSE(NXFollowUIController::shouldDisplayFollow());
    prompt_->addFollowViewIfNotVisible();
    EXPECT_FALSE(prompt_->isFollowViewVisible());
    EXPECT_EQ(launchCount(), count);
}
