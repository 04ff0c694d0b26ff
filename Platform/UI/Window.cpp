/*
 * Turns finger events in window coordinates into per-view touch calls, keeping each finger's Touch
 * in touches_ by finger number. touchDown hit-tests, applies the multiple-touch and
 * exclusive-touch rules and starts a counted tap; moves, lifts and cancels go through deliver,
 * which updates the changed touches, builds one event of every tracked touch and calls each view
 * once.
 */
#include "Platform/UI/Window.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Number of AppearanceScope objects alive; while it is above zero the subview hooks skip
// appearance calls, and nested scopes simply count up.
int appearanceScopes = 0;

// Each view hears once, of its own touches, in the order its first touch was given.
std::vector<std::pair<std::shared_ptr<View>, Touches>> groupedByView(const Touches& touches)
{
    std::vector<std::pair<std::shared_ptr<View>, Touches>> groups;
    for (const auto& touch : touches) {
        auto view = touch->view();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) { return entry.first == view; });
        if (group == groups.end())
            groups.push_back({ view, { touch } });
        else
            group->second.push_back(touch);
    }
    return groups;
}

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
    // Only a subview that carries a controller gets the will/did pair, called back to back with no
    // animation.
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

void Window::touchDown(int finger, Point point)
{
    // Dropping the old touch first means a finger pressed again without lifting neither counts
    // against admits nor reaches its old view.
    touches_.erase(finger);
    if (Application::shared().isIgnoringInteractionEvents())
        return;
    auto view = hitTest(convertPointFromView(point, nullptr));
    if (!view || !admits(*view))
        return;
    const double now = secondsNow();
    // Example: a lift at (100,100) at t=1.0 with count 1, then a press at (110,105) at t=1.2, is
    // 0.2 s and about 11.2 points apart, so it gets count 2.
    const bool repeats = now - lastTapTime_ <= multipleTapInterval
        && std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= multipleTapDistance;
    const int tapCount = repeats ? lastTapCount_ + 1 : 1;
    auto touch = std::make_shared<Touch>(
        std::static_pointer_cast<Window>(shared_from_this()), view, point, tapCount, now);
    touches_[finger] = touch;
    view->touchesBegan({ touch }, eventFor({ touch }, now));
}

bool Window::admits(const View& view) const
{
    // A held touch on this same view blocks unless multiple touch is enabled; one on another view
    // blocks when either view is exclusive.
    for (const auto& [finger, held] : touches_) {
        const bool sameView = held->view().get() == &view;
        if (sameView && !view.isMultipleTouchEnabled())
            return false;
        if (!sameView && (view.isExclusiveTouch() || held->view()->isExclusiveTouch()))
            return false;
    }
    return true;
}

void Window::touchMove(const std::vector<FingerPoint>& fingers)
{
    deliver(TouchPhase::Moved, fingers);
}

void Window::touchUp(const std::vector<FingerPoint>& fingers)
{
    for (const auto& [finger, point] : fingers) {
        if (auto found = touches_.find(finger); found != touches_.end()) {
            // Only tracked fingers set the tap memory, so a dropped finger's lift does not feed
            // the next tap count.
            lastTapTime_ = secondsNow();
            lastTapPoint_ = point;
            lastTapCount_ = found->second->tapCount();
        }
    }
    deliver(TouchPhase::Ended, fingers);
}

void Window::touchCancel()
{
    std::vector<FingerPoint> fingers;
    for (const auto& [finger, touch] : touches_)
        fingers.emplace_back(finger, touch->locationInView(nullptr));
    deliver(TouchPhase::Cancelled, fingers);
}

void Window::tap(Point point)
{
    touchDown(point);
    touchUp(point);
}

Event Window::eventFor(const Touches& changed, double now)
{
    Event event { {}, now };
    // Touches not in changed are marked Stationary in place, so a touch keeps that phase until it
    // next moves.
    for (const auto& [finger, touch] : touches_) {
        if (std::find(changed.begin(), changed.end(), touch) == changed.end())
            touch->moveTo(touch->locationInView(nullptr), TouchPhase::Stationary, now);
        event.allTouches.push_back(touch);
    }
    return event;
}

void Window::deliver(TouchPhase phase, const std::vector<FingerPoint>& fingers)
{
    const double now = secondsNow();
    Touches changed;
    for (const auto& [finger, point] : fingers) {
        auto found = touches_.find(finger);
        if (found == touches_.end())
            continue;
        found->second->moveTo(point, phase, now);
        changed.push_back(found->second);
    }
    if (changed.empty())
        return;
    // The event is built before ended or cancelled touches are erased, so they still appear in
    // allTouches for this delivery.
    const Event event = eventFor(changed, now);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        std::erase_if(touches_, [&](const auto& entry) { return entry.second->phase() == phase; });

    for (const auto& [view, touches] : groupedByView(changed)) {
        switch (phase) {
        case TouchPhase::Moved:
            view->touchesMoved(touches, event);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(touches, event);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(touches, event);
            break;
        case TouchPhase::Began:
        case TouchPhase::Stationary:
            break;
        }
    }
}

}
