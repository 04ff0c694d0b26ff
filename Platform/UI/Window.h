#pragma once

#include "Platform/UI/View.h"

#include <map>
#include <utility>
#include <vector>

namespace platform {

// The root of a view tree and the one place touches enter it. Tests and the simulator drive it
// the way fingers would: down, moves, up, at points in window coordinates.
//
// Fingers are numbered by the caller (0, 1, ...); the one-finger calls are finger 0. Each finger
// is its own Touch, bound to the view it went down on. A delivery names the touches that changed
// (`touches`, grouped per view, one call per view) and carries every tracked touch in
// `event.allTouches`; fingers that did not move are in it as Stationary, and a lifted or cancelled
// touch is in it for the delivery that ends it. A second finger going down reaches its view as a
// touchesBegan with just that touch, unless:
//  - the view is not multipleTouchEnabled and already holds a finger: the new finger is dropped;
//  - an exclusiveTouch view holds a finger, or the new finger lands on an exclusiveTouch view
//    while another view holds one: the new finger is dropped.
// A dropped finger (also one on no view, or while the application ignores interaction) is
// dropped with all its later phases. A finger put down again while still down drops its old touch
// without telling its view.
class Window : public View {
public:
    static std::shared_ptr<Window> create(const Rect& frame);
    using View::View;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    using FingerPoint = std::pair<int, Point>;

    // Several fingers: moves and lifts that happen together are given together.
    void touchDown(int finger, Point point);
    void touchMove(const std::vector<FingerPoint>& fingers);
    void touchUp(const std::vector<FingerPoint>& fingers);
    // Every tracked finger, as when the system takes the screen away.
    void touchCancel();

    // One finger, finger 0.
    void touchDown(Point point) { touchDown(0, point); }
    void touchMove(Point point) { touchMove({ { 0, point } }); }
    void touchUp(Point point) { touchUp({ { 0, point } }); }
    // Down and up at one point; taps in quick succession at about the same place count up.
    void tap(Point point);

    // A screen added to the window comes into view, and one taken out goes out of view, unless
    // presentation is moving the screens itself while one of these lives.
    class AppearanceScope {
    public:
        AppearanceScope();
        ~AppearanceScope();
        AppearanceScope(const AppearanceScope&) = delete;
        AppearanceScope& operator=(const AppearanceScope&) = delete;
    };

protected:
    void didAddSubview(View& subview) override;
    void willRemoveSubview(View& subview) override;

private:
    bool admits(const View& view) const;
    // Every tracked touch, those that did not change now standing still where they are.
    Event eventFor(const Touches& changed, double now);
    // Moves the given fingers to their points in the phase, the other tracked ones stay, and each
    // view is told of its own changed touches.
    void deliver(TouchPhase phase, const std::vector<FingerPoint>& fingers);

    static constexpr double multipleTapInterval = 0.35;
    static constexpr double multipleTapDistance = 20.0;

    std::map<int, std::shared_ptr<Touch>> touches_;
    double lastTapTime_ = -1.0;
    Point lastTapPoint_;
    int lastTapCount_ = 0;
};

}
