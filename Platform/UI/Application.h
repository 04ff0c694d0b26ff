#pragma once

#include "Platform/UI/InterfaceOrientation.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ApplicationDelegate;
class StatusBar;
class Window;

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, BlackTranslucent, BlackOpaque };
// How the status bar comes and goes: at once, or fading over StatusBarFadeDuration.
enum class StatusBarAnimation { None, Fade };

// The running application: its delegate, its windows and the state a person sees around them.
// The life-cycle calls (launch, enterBackground, ...) are what the system would do; the entry
// point, the simulator and tests make them, and the application tells its delegate.
class Application {
public:
    // Posted, with the application as object, when the system runs short of memory.
    static constexpr std::string_view DidReceiveMemoryWarningNotification
        = "UIApplicationDidReceiveMemoryWarningNotification";
    // Posted, with the application as object, after the delegate heard of the change.
    static constexpr std::string_view WillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr std::string_view DidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

    static Application& shared();
    // Back to a fresh, unlaunched application, its animations stopped and its screen dark (tests).
    static void reset();
    static constexpr double StatusBarFadeDuration = 0.3;

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // Life cycle. Launching also makes the application active; terminating from the foreground
    // resigns first. Events that do not fit the current state are ignored.
    void launch();
    void enterBackground();
    void enterForeground();
    void terminate();
    // The system asks the application to open a URL; answers the delegate's reply.
    bool openURLFromSystem(const std::string& url);
    // The system warns that memory runs short.
    void receiveMemoryWarning();
    ApplicationState applicationState() const { return state_; }
    bool isLaunched() const { return launched_; }

    // The application hands a URL to the system (a browser, the store); kept for who looks, and
    // told on the console, as nothing here opens it.
    void openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    // Counted: interaction comes back after as many ends as begins.
    void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    // The spinning mark in the status bar that says the network is in use.
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible);
    // The status bar is drawn over the top 20 points of the key window while shown; screens lay
    // themselves out below it or let a translucent one lie over their content.
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style);
    const std::shared_ptr<StatusBar>& statusBar();
    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { statusBarOrientation_ = orientation; }

private:
    Application() = default;
    void becomeActive();
    void resignActive();

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::weak_ptr<Window> keyWindow_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool launched_ = false;
    bool terminated_ = false;
    int ignoringInteraction_ = 0;
    bool idleTimerDisabled_ = false;
    bool statusBarHidden_ = true;
    bool networkActivityIndicatorVisible_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
    std::vector<std::string> openedURLs_;
    std::shared_ptr<StatusBar> statusBar_;
};

}
