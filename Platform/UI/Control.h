#pragma once

#include "Platform/UI/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The events a control reports, as bits so that one action can listen to several.
enum class ControlEvents : std::uint32_t {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllEvents = 0xFFFFFFFFu,
};

constexpr ControlEvents operator|(ControlEvents a, ControlEvents b)
{
    return static_cast<ControlEvents>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr bool contains(ControlEvents set, ControlEvents events)
{
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(events)) != 0;
}

// A control's state, as bits: highlighted while a finger is on it, disabled, selected.
enum class ControlState : std::uint32_t { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };

// A view that turns touches into events and calls the actions registered for them.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    // How much of its look a disabled control shows where it has no look of its own for the
    // disabled state: the handset dims it, so that a control that takes no touch looks it.
    static constexpr double disabledAlpha = 0.45;

    using View::View;

    void addAction(Action action, ControlEvents events);
    // The action holds the target weakly: once the target is gone the registration is dropped.
    template <typename Target>
    void addTarget(const std::shared_ptr<Target>& target, void (Target::*method)(Control&), ControlEvents events)
    {
        addAction(
            [weak = std::weak_ptr<Target>(target), method](Control& sender) {
                if (auto strong = weak.lock())
                    ((*strong).*method)(sender);
            },
            events);
    }
    void removeAllActions() { actions_.clear(); }
    void sendActionsForControlEvents(ControlEvents events);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ControlState state() const;

    // A disabled control takes no touches; they go to what lies below it.
    std::shared_ptr<View> hitTest(Point point) override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

protected:
    virtual void stateDidChange() { }
    bool touchIsInside(const Touch& touch) const;

private:
    struct Registration {
        Action action;
        ControlEvents events;
    };
    std::vector<Registration> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}
