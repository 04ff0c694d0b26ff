#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ApplicationDelegate;
class Window;

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, BlackTranslucent, BlackOpaque };
// The handset's interface orientations, in its numbering.
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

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
    // Back to a fresh, unlaunched application (tests).
    static void reset();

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

    // The application hands a URL to the system (a browser, the store); kept for who looks.
    void openURL(const std::string& url) { openedURLs_.push_back(url); }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    // Counted: interaction comes back after as many ends as begins.
    void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    // The spinning sign in the status bar that says the network is in use.
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }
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
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool networkActivityIndicatorVisible_ = false;
    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
    std::vector<std::string> openedURLs_;
};

}
