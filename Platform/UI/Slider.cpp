#include "Platform/UI/Slider.h"

#include "Platform/Graphics/BitmapContext.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double trackThickness = 4.0;
// A finger is wider than the thumb: a touch this close to it still takes it.
constexpr double thumbTouchMargin = 10.0;
constexpr Color filledTrackColor { 0.2, 0.45, 0.9, 1.0 };
constexpr Color emptyTrackColor { 0.75, 0.75, 0.75, 1.0 };
constexpr Color thumbColor { 0.97, 0.97, 0.97, 1.0 };
constexpr Color thumbBorderColor { 0.55, 0.55, 0.55, 1.0 };

}

std::shared_ptr<Slider> Slider::create(const Rect& frame)
{
    return std::make_shared<Slider>(frame);
}

Slider::Slider(const Rect& frame)
    : Control(frame)
{
    setBackgroundColor(std::nullopt);
}

void Slider::setValue(float value)
{
    value_ = std::clamp(value, minimumValue_, std::max(minimumValue_, maximumValue_));
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value)
{
    minimumValue_ = value;
    setValue(value_);
}

void Slider::setMaximumValue(float value)
{
    maximumValue_ = value;
    setValue(value_);
}

double Slider::trackLength() const
{
    return std::max(0.0, bounds().size.width - thumbSide);
}

Rect Slider::thumbRect() const
{
    const double range = maximumValue_ - minimumValue_;
    const double fraction = range > 0 ? (value_ - minimumValue_) / range : 0.0;
    const Rect b = bounds();
    return { b.minX() + fraction * trackLength(), b.midY() - thumbSide / 2, thumbSide, thumbSide };
}

void Slider::moveThumbBy(double points)
{
    const double length = trackLength();
    if (length <= 0)
        return;
    const float before = value_;
    setValue(static_cast<float>(value_ + points / length * (maximumValue_ - minimumValue_)));
    if (value_ == before)
        return;
    changedWhileTracking_ = true;
    if (continuous_)
        sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void Slider::touchesBegan(const Touches& touches, const Event& event)
{
    Control::touchesBegan(touches, event);
    if (touches.empty())
        return;
    const Point location = touches.front()->locationInView(this);
    tracking_ = thumbRect().insetBy(-thumbTouchMargin, -thumbTouchMargin).containsPoint(location);
    changedWhileTracking_ = false;
    lastTouchX_ = location.x;
}

void Slider::touchesMoved(const Touches& touches, const Event& event)
{
    Control::touchesMoved(touches, event);
    if (!tracking_ || touches.empty())
        return;
    const double x = touches.front()->locationInView(this).x;
    moveThumbBy(x - lastTouchX_);
    lastTouchX_ = x;
}

void Slider::touchesEnded(const Touches& touches, const Event& event)
{
    const bool report = tracking_ && changedWhileTracking_ && !continuous_;
    tracking_ = false;
    Control::touchesEnded(touches, event);
    if (report)
        sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void Slider::touchesCancelled(const Touches& touches, const Event& event)
{
    tracking_ = false;
    Control::touchesCancelled(touches, event);
}

void Slider::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    const Rect thumb = thumbRect();
    const double trackY = b.midY() - trackThickness / 2;
    context.setFillColor(emptyTrackColor);
    context.fillRect({ b.minX() + thumbSide / 2, trackY, trackLength(), trackThickness });
    context.setFillColor(filledTrackColor);
    context.fillRect({ b.minX() + thumbSide / 2, trackY, thumb.midX() - b.minX() - thumbSide / 2, trackThickness });
    context.setFillColor(thumbColor);
    context.fillEllipseInRect(thumb.insetBy(1, 1));
    context.setStrokeColor(thumbBorderColor);
    context.strokeEllipseInRect(thumb.insetBy(1, 1));
}

}
