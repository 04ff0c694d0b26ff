/*
 * Turns touches into control events and calls every registered action whose event bits overlap
 * them. The enabled, selected and highlighted flags each call stateDidChange only when they really
 * change. A touch sequence goes like this: began highlights the control and sends TouchDown; moved
 * follows the first touch in or out; ended clears the highlight and sends an up event by where
 * that touch lifted; cancelled clears it and sends TouchCancel.
 */
#include "Platform/UI/Control.h"

namespace platform {

// Registrations keep their order and are not merged, so an action added twice is called twice.
void Control::addAction(Action action, ControlEvents events)
{
    actions_.push_back({ std::move(action), events });
}

void Control::sendActionsForControlEvents(ControlEvents events)
{
    // An action may remove this control or change its actions: work on a copy, keep us alive.
    auto self = shared_from_this();
    const auto registrations = actions_;
    for (const auto& registration : registrations) {
        // Any shared bit is enough: a send of TouchDown|TouchDownRepeat reaches an action
        // registered only for TouchDownRepeat.
        if (contains(registration.events, events))
            registration.action(*this);
    }
}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // The highlight is cleared directly rather than through setHighlighted, so disabling gives one
    // stateDidChange call, not two.
    if (!enabled)
        highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

ControlState Control::state() const
{
    // Disabled is the inverse of enabled_; a highlighted, selected, enabled control gives 1|4 = 5.
    std::uint32_t state = 0;
    if (highlighted_)
        state |= static_cast<std::uint32_t>(ControlState::Highlighted);
    if (!enabled_)
        state |= static_cast<std::uint32_t>(ControlState::Disabled);
    if (selected_)
        state |= static_cast<std::uint32_t>(ControlState::Selected);
    return static_cast<ControlState>(state);
}

std::shared_ptr<View> Control::hitTest(Point point)
{
    if (!enabled_)
        return nullptr;
    return View::hitTest(point);
}

bool Control::touchIsInside(const Touch& touch) const
{
    return pointInside(touch.locationInView(this));
}

void Control::touchesBegan(const Touches& touches, const Event&)
{
    setHighlighted(true);
    auto events = ControlEvents::TouchDown;
    // Only the first touch's tap count decides the repeat event.
    if (!touches.empty() && touches.front()->tapCount() > 1)
        events = events | ControlEvents::TouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const Touches& touches, const Event&)
{
    if (touches.empty())
        return;
    const bool inside = touchIsInside(*touches.front());
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEvents::TouchDragInside : ControlEvents::TouchDragOutside);
}

void Control::touchesEnded(const Touches& touches, const Event&)
{
    // The highlight is cleared before the empty check, so even an empty set of touches
    // unhighlights the control.
    setHighlighted(false);
    if (touches.empty())
        return;
    sendActionsForControlEvents(
        touchIsInside(*touches.front()) ? ControlEvents::TouchUpInside : ControlEvents::TouchUpOutside);
}

void Control::touchesCancelled(const Touches&, const Event&)
{
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvents::TouchCancel);
}

}
