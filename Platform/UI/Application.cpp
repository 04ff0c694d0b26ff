/*
 * Holds the single application object and moves it through launch, the active, inactive and
 * background states, and termination. At each step it tells the delegate and posts notifications.
 * Life-cycle calls check the state flags first, so repeated or out-of-order events are dropped.
 * becomeActive and resignActive are the shared steps that tell the delegate and then post. The
 * status bar is built on first use from stored settings, so its setters work before the bar
 * exists.
 */
#include "Platform/UI/Application.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Animator.h"
#include "Platform/UI/ApplicationDelegate.h"
#include "Platform/UI/ApplicationNotifications.h"
#include "Platform/UI/Display.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/StatusBar.h"
#include "Platform/UI/ViewController.h"

namespace platform {

namespace {

Application* instance = nullptr;

}

Application& Application::shared()
{
    static const bool registered = [] {
        Singletons::registerReset(&Application::reset);
        return true;
    }();
    (void)registered;
    if (!instance)
        instance = new Application();
    return *instance;
}

void Application::reset()
{
    delete instance;
    instance = nullptr;
    Animator::reset();
    Display::reset();
    ScreenSlides::reset();
}

const std::shared_ptr<StatusBar>& Application::statusBar()
{
    // Built once, on first use, from the flags the setters stored.
    if (!statusBar_) {
        statusBar_ = StatusBar::create();
        statusBar_->setStyle(statusBarStyle_);
        statusBar_->setAlpha(statusBarHidden_ ? 0.0 : 1.0);
        statusBar_->setNetworkActivityIndicatorVisible(networkActivityIndicatorVisible_);
    }
    return statusBar_;
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation animation)
{
    statusBarHidden_ = hidden;
    const auto& bar = statusBar();
    const double alpha = hidden ? 0.0 : 1.0;
    // The flag changes at once while the fade still runs. Capturing by reference works because
    // animate runs the changes before it returns.
    if (animation == StatusBarAnimation::Fade)
        Animation::animate(StatusBarFadeDuration, 0.0, [&] { bar->setAlpha(alpha); });
    else
        bar->setAlpha(alpha);
}

void Application::setStatusBarStyle(StatusBarStyle style)
{
    statusBarStyle_ = style;
    statusBar()->setStyle(style);
}

void Application::setNetworkActivityIndicatorVisible(bool visible)
{
    networkActivityIndicatorVisible_ = visible;
    statusBar()->setNetworkActivityIndicatorVisible(visible);
}

void Application::launch()
{
    // Launch happens once, and the delegate hears of it before the application becomes active.
    if (launched_)
        return;
    launched_ = true;
    if (delegate_)
        delegate_->applicationDidFinishLaunching(*this);
    becomeActive();
}

void Application::enterBackground()
{
    // Ignored before launch, after terminate, or when already in the background. Resigning first
    // gives the delegate willResignActive before didEnterBackground.
    if (!launched_ || terminated_ || state_ == ApplicationState::Background)
        return;
    resignActive();
    state_ = ApplicationState::Background;
    if (delegate_)
        delegate_->applicationDidEnterBackground(*this);
}

void Application::receiveMemoryWarning()
{
    // View controllers are warned before observers of the notification hear of it.
    ViewController::warnEveryScreenOfLowMemory();
    NotificationCenter::defaultCenter().post(DidReceiveMemoryWarningNotification, this);
}

void Application::enterForeground()
{
    // Only from the background. The state passes through Inactive, so becomeActive does not return
    // early.
    if (state_ != ApplicationState::Background || terminated_)
        return;
    state_ = ApplicationState::Inactive;
    if (delegate_)
        delegate_->applicationWillEnterForeground(*this);
    becomeActive();
}

void Application::terminate()
{
    if (!launched_ || terminated_)
        return;
    // From the foreground this resigns first. The notification goes out before the delegate's
    // applicationWillTerminate.
    resignActive();
    terminated_ = true;
    NotificationCenter::defaultCenter().post(ApplicationWillTerminateNotification, this);
    if (delegate_)
        delegate_->applicationWillTerminate(*this);
}

void Application::openURL(const std::string& url)
{
    log("Handed to the system to open: %s", url.c_str());
    openedURLs_.push_back(url);
}

bool Application::openURLFromSystem(const std::string& url)
{
    return delegate_ && delegate_->applicationHandleOpenURL(*this, url);
}

void Application::endIgnoringInteractionEvents()
{
    // Extra ends are ignored, so the count never drops below zero.
    if (ignoringInteraction_ > 0)
        --ignoringInteraction_;
}

void Application::becomeActive()
{
    // Returns early when already active, as resignActive does when not active, so neither the
    // delegate nor observers hear of one change twice.
    if (state_ == ApplicationState::Active)
        return;
    state_ = ApplicationState::Active;
    if (delegate_)
        delegate_->applicationDidBecomeActive(*this);
    NotificationCenter::defaultCenter().post(DidBecomeActiveNotification, this);
}

void Application::resignActive()
{
    if (state_ != ApplicationState::Active)
        return;
    state_ = ApplicationState::Inactive;
    if (delegate_)
        delegate_->applicationWillResignActive(*this);
    NotificationCenter::defaultCenter().post(WillResignActiveNotification, this);
}

}
