/*
 * Builds an on/off switch from a centred label and a plain white knob, set over a rounded,
 * bordered background. showState derives every colour, the label text and both frames from on_ and
 * isEnabled(). It runs from the constructor, from setOn, and from stateDidChange, so a change of
 * enabled state redraws the switch too. create adds the two parts as subviews once the switch is
 * held by a shared pointer. A tap that lifts inside flips the state and sends ValueChanged.
 */
#include "Platform/UI/Switch.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/Touch.h"

namespace platform {

namespace {

constexpr Color onColour { 0.0, 0.5, 0.92, 1 };
constexpr Color offColour { 0.93, 0.93, 0.93, 1 };
constexpr Color borderColour { 0.6, 0.6, 0.6, 1 };
// The knob takes 40 of the 94 points, and the label gets the other 54.
constexpr double knobWidth = 40.0;

}

std::shared_ptr<Switch> Switch::create(Point origin)
{
    auto control = std::make_shared<Switch>(origin);
    // Its parts join it once it is held by a shared pointer.
    control->addSubview(control->text_);
    control->addSubview(control->knob_);
    return control;
}

Switch::Switch(Point origin)
    : Control(Rect { origin.x, origin.y, width, height })
    , text_(Label::create({ 0, 0, width - knobWidth, height }))
    , knob_(View::create({ 0, 0, knobWidth, height }))
{
    layer().setCornerRadius(5);
    layer().setBorderWidth(1);
    // With no background of its own, the label lets the switch's colour show through.
    text_->setBackgroundColor(std::nullopt);
    text_->setFont(Font::boldSystemFont(16));
    text_->setTextAlignment(TextAlignment::Center);
    // Touches on the label and knob fall through to the switch itself.
    text_->setUserInteractionEnabled(false);
    knob_->setBackgroundColor(Color { 1, 1, 1, 1 });
    knob_->layer().setCornerRadius(5);
    knob_->layer().setBorderWidth(1);
    knob_->layer().setBorderColor(borderColour);
    knob_->setUserInteractionEnabled(false);
    showState();
}

void Switch::setOn(bool on, bool)
{
    on_ = on;
    showState();
}

void Switch::showState()
{
    // While disabled, every colour's alpha and the knob's alpha are multiplied by disabledAlpha.
    const double shown = isEnabled() ? 1.0 : disabledAlpha;
    const auto dimmed = [shown](Color colour) {
        colour.alpha *= shown;
        return colour;
    };
    // On: the words on the left, the knob on the right; off the other way round.
    setBackgroundColor(dimmed(on_ ? onColour : offColour));
    layer().setBorderColor(dimmed(borderColour));
    text_->setText(on_ ? "ON" : "OFF");
    text_->setTextColor(dimmed(on_ ? Color { 1, 1, 1, 1 } : Color { 0.4, 0.4, 0.4, 1 }));
    knob_->setAlpha(shown);
    // On: label at x 0 to 54, knob at 54 to 94. Off: knob at 0 to 40, label at 40 to 94.
    text_->setFrame({ on_ ? 0.0 : knobWidth, 0, width - knobWidth, height });
    knob_->setFrame({ on_ ? width - knobWidth : 0.0, 0, knobWidth, height });
}

void Switch::touchesEnded(const Touches& touches, const Event& event)
{
    // Whether the touch lifted inside is read from the first touch, before the base class handles
    // the end.
    const bool inside = !touches.empty() && touchIsInside(*touches.front());
    Control::touchesEnded(touches, event);
    if (!inside || !isEnabled())
        return;
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEvents::ValueChanged);
}

}
