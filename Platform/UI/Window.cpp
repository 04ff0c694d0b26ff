#include "Platform/UI/Window.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"

#include <cmath>

namespace platform {

namespace {

int appearanceScopes = 0;

double secondsNow()
{
    return Clock::seconds(Clock::now().time_since_epoch());
}

}

std::shared_ptr<Window> Window::create(const Rect& frame)
{
    return std::make_shared<Window>(frame);
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow().get() == this;
}

Window::AppearanceScope::AppearanceScope()
{
    ++appearanceScopes;
}

Window::AppearanceScope::~AppearanceScope()
{
    --appearanceScopes;
}

void Window::didAddSubview(View& subview)
{
    if (auto* controller = subview.viewController_; controller && appearanceScopes == 0) {
        controller->viewWillAppear(false);
        controller->viewDidAppear(false);
    }
}

void Window::willRemoveSubview(View& subview)
{
    if (auto* controller = subview.viewController_; controller && appearanceScopes == 0) {
        controller->viewWillDisappear(false);
        controller->viewDidDisappear(false);
    }
}

void Window::touchDown(Point point)
{
    touch_.reset();
    if (Application::shared().isIgnoringInteractionEvents())
        return;
    auto view = hitTest(convertPointFromView(point, nullptr));
    if (!view)
        return;
    const double now = secondsNow();
    const bool repeats = now - lastTapTime_ <= multipleTapInterval
        && std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= multipleTapDistance;
    const int tapCount = repeats ? lastTapCount_ + 1 : 1;
    touch_ = std::make_shared<Touch>(std::static_pointer_cast<Window>(shared_from_this()), view, point, tapCount, now);
    view->touchesBegan({ touch_ }, Event { { touch_ }, now });
}

void Window::touchMove(Point point)
{
    deliver(TouchPhase::Moved, point);
}

void Window::touchUp(Point point)
{
    if (touch_) {
        lastTapTime_ = secondsNow();
        lastTapPoint_ = point;
        lastTapCount_ = touch_->tapCount();
    }
    deliver(TouchPhase::Ended, point);
}

void Window::touchCancel()
{
    if (touch_)
        deliver(TouchPhase::Cancelled, touch_->locationInView(nullptr));
}

void Window::tap(Point point)
{
    touchDown(point);
    touchUp(point);
}

void Window::deliver(TouchPhase phase, Point point)
{
    if (!touch_)
        return;
    auto touch = touch_;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        touch_.reset();
    const double now = secondsNow();
    touch->moveTo(point, phase, now);
    auto view = touch->view();
    const Event event { { touch }, now };
    switch (phase) {
    case TouchPhase::Moved:
        view->touchesMoved({ touch }, event);
        break;
    case TouchPhase::Ended:
        view->touchesEnded({ touch }, event);
        break;
    case TouchPhase::Cancelled:
        view->touchesCancelled({ touch }, event);
        break;
    case TouchPhase::Began:
    case TouchPhase::Stationary:
        break;
    }
}

}
