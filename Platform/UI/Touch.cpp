/*
 * Records one finger, holding its window weakly and its locations in window coordinates, converted
 * into a view's coordinates only on request.
 */
#include "Platform/UI/Touch.h"

#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

namespace platform {

// The previous location starts equal to the first, so a new touch shows no movement.
Touch::Touch(
    std::shared_ptr<Window> window, std::shared_ptr<View> view, Point locationInWindow, int tapCount, double timestamp)
    : window_(std::move(window))
    , view_(std::move(view))
    , location_(locationInWindow)
    , previousLocation_(locationInWindow)
    , tapCount_(tapCount)
    , timestamp_(timestamp)
{
}

Point Touch::locationInView(const View* view) const
{
    return convertFromWindow(location_, view);
}

Point Touch::previousLocationInView(const View* view) const
{
    return convertFromWindow(previousLocation_, view);
}

void Touch::moveTo(Point locationInWindow, TouchPhase phase, double timestamp)
{
    previousLocation_ = location_;
    location_ = locationInWindow;
    phase_ = phase;
    timestamp_ = timestamp;
}

Point Touch::convertFromWindow(Point location, const View* view) const
{
    auto window = window_.lock();
    // Without a view, or once the window is gone, the point comes back in window coordinates.
    if (!view || !window)
        return location;
    return view->convertPointFromView(location, window.get());
}

}
