#pragma once

#include "Classes/Share/TwitterUploader/NXTwitterManagerDelegate.h"
#include "Platform/Foundation/NotificationToken.h"

#include <functional>
#include <memory>

namespace platform {
class ActivityIndicatorView;
class Button;
class Control;
class Label;
class AlertView;
class View;
class ViewController;
}

// The box over the camera screen that invites the user to follow the product's Twitter account,
// with Follow and Later. It is due at the fifth and tenth return to the foreground ("LaunchCount"
// and "ShouldFollow" in the user defaults), retires for good once the user follows, and waits
// for the next due count after Later or when the application ends. Following goes through the
// Twitter manager, which signs in first when needed; the prompt hears the follow's outcome
// itself. Main thread only.
class NXFollowUIController : public NXTwitterManagerDelegate,
                             public std::enable_shared_from_this<NXFollowUIController> {
public:
    static constexpr int spinnerTag = 4711;

    // Advances the count of returns to the foreground (the first use in a process counts once more).
    static void handleFollowDisplayStateOnLaunchCount();
    static bool shouldDisplayFollow();

    // `owner` is the camera screen, kept weakly; `freezeBottomBar` keeps its bottom bar from
    // reacting while a follow request runs (true) and frees it again (false).
    static std::shared_ptr<NXFollowUIController> initWithOwner(
        const std::shared_ptr<platform::ViewController>& owner, std::function<void(bool)> freezeBottomBar);
    ~NXFollowUIController() override;

    void setupFollowView();
    void addFollowView();
    void addFollowViewIfNotVisible();
    bool isFollowViewVisible() const;
    void removeFollowView();

    // Buttons.
    void followQuorvel();
    void followLater();

    // The follow's outcome.
    void queryExecutedWithInfo(const platform::Value& info) override;
    void queryExecutionFailed(const ZWTwitterError& error) override;
    void queryExecutionCancelled() override;
    void presentModalViewControllerAnimated(
        const std::shared_ptr<platform::ViewController>& controller, bool animated) override;

    const std::shared_ptr<platform::View>& followView() const { return mFollowView_; }

private:
    NXFollowUIController() = default;
    static void initializeClass();
    void appWillTerminate();
    void endAsCompleted();
    void endAsFailed();
    void setButtonsEnabled(bool enabled);
    void showMessage(const char* text);

    std::shared_ptr<platform::Label> mFollowLaterMsg_;
    std::shared_ptr<platform::Label> mFollowTitle_;
    std::shared_ptr<platform::Button> mFollowLaterButton_;
    std::shared_ptr<platform::Button> mFollowButton_;
    std::shared_ptr<platform::View> mFollowView_;
    std::weak_ptr<platform::ViewController> mOwner_;
    std::function<void(bool)> freezeBottomBar_;
    bool mShowProgress_ = false;
    std::shared_ptr<platform::ActivityIndicatorView> spinner_;
    std::shared_ptr<platform::AlertView> alert_;
    platform::NotificationToken terminateObserver_;
};
