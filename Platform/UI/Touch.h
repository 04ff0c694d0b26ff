#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <vector>

namespace platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from touch-down to lift-off. Its view is the one the finger went
// down on; locations are kept in window coordinates and converted on request.
class Touch {
public:
    Touch(std::shared_ptr<Window> window, std::shared_ptr<View> view, Point locationInWindow, int tapCount,
        double timestamp);

    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    TouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    std::shared_ptr<View> view() const { return view_; }
    std::shared_ptr<Window> window() const { return window_.lock(); }

    void moveTo(Point locationInWindow, TouchPhase phase, double timestamp);

private:
    Point convertFromWindow(Point location, const View* view) const;

    // Weak: the window holds the touches of the fingers still down.
    std::weak_ptr<Window> window_;
    std::shared_ptr<View> view_;
    Point location_;
    Point previousLocation_;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0.0;
};

using Touches = std::vector<std::shared_ptr<Touch>>;

// The touches of one delivery; every touch the window tracks is in it.
struct Event {
    Touches allTouches;
    double timestamp = 0.0;
};

}
