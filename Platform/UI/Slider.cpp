/*
 * Maps a float value to a thumb position on a horizontal track, draws the track and thumb either
 * as shapes or from supplied pictures, and drags the thumb with a finger. The track length is the
 * width less one thumb, so the thumb's left edge runs from the bounds' left edge to one thumb
 * short of the right. A touch drags only if it goes down near the thumb; each move turns the
 * finger's horizontal change into a value change. A non-continuous slider reports once on lift if
 * the value moved, and every change passes through setValue's clamp.
 */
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
    // With no background colour, only the track and thumb are drawn over whatever lies behind.
    setBackgroundColor(std::nullopt);
}

void Slider::setValue(float value)
{
    // The upper bound is never below the minimum, so clamp's precondition holds even when maximum
    // < minimum; the value is then pinned to the minimum.
    value_ = std::clamp(value, minimumValue_, std::max(minimumValue_, maximumValue_));
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value)
{
    minimumValue_ = value;
    // Clamps the current value again into the new range.
    setValue(value_);
}

void Slider::setMaximumValue(float value)
{
    maximumValue_ = value;
    setValue(value_);
}

double Slider::trackLength() const
{
    // A view narrower than the thumb gets a zero-length track.
    return std::max(0.0, bounds().size.width - thumbSide);
}

Rect Slider::thumbRect() const
{
    const double range = maximumValue_ - minimumValue_;
    // An empty or inverted range puts the thumb at the left end. Range 0 to 1, value 0.5, width
    // 223: the track is 200, so the thumb's left edge is at 100.
    const double fraction = range > 0 ? (value_ - minimumValue_) / range : 0.0;
    const Rect b = bounds();
    return { b.minX() + fraction * trackLength(), b.midY() - thumbSide / 2, thumbSide, thumbSide };
}

void Slider::moveThumbBy(double points)
{
    const double length = trackLength();
    // A zero-length track cannot turn distance into value; dividing by it would give infinity.
    if (length <= 0)
        return;
    const float before = value_;
    // Twenty points on a 200-point track over the range 0 to 1 adds 0.1.
    setValue(static_cast<float>(value_ + points / length * (maximumValue_ - minimumValue_)));
    // Nothing is reported when the clamp left the value unchanged, as when dragging past an end.
    if (value_ == before)
        return;
    // Remembered so that a non-continuous slider reports once on lift.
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
    // The thumb rect grown by the margin on every side decides whether this touch drags; a touch
    // elsewhere on the track does nothing.
    tracking_ = thumbRect().insetBy(-thumbTouchMargin, -thumbTouchMargin).containsPoint(location);
    changedWhileTracking_ = false;
    // Each move is measured from the previous x, so the value follows the finger's movement
    // relative to where it was, not where it went down.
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
    // Decided before tracking_ is cleared and before the base class handles the lift.
    const bool report = tracking_ && changedWhileTracking_ && !continuous_;
    tracking_ = false;
    Control::touchesEnded(touches, event);
    if (report)
        sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void Slider::touchesCancelled(const Touches& touches, const Event& event)
{
    // A cancelled touch never reports, even on a non-continuous slider whose value changed.
    tracking_ = false;
    Control::touchesCancelled(touches, event);
}

void Slider::setMinimumTrackImage(std::optional<Image> image, double leftCapWidth)
{
    // Passing nullopt removes the picture; drawing returns to shapes only once no picture of any
    // kind remains.
    minimumTrackImage_.reset();
    if (image)
        minimumTrackImage_ = TrackImage { std::move(*image), leftCapWidth };
    setNeedsDisplay();
}

void Slider::setMaximumTrackImage(std::optional<Image> image, double leftCapWidth)
{
    maximumTrackImage_.reset();
    if (image)
        maximumTrackImage_ = TrackImage { std::move(*image), leftCapWidth };
    setNeedsDisplay();
}

void Slider::setThumbImage(std::optional<Image> image)
{
    thumbImage_ = std::move(image);
    setNeedsDisplay();
}

// The cap is drawn at its own width; the rest of the picture is stretched over what is left.
void Slider::drawTrackImage(BitmapContext& context, const TrackImage& track, const Rect& rect)
{
    const Size size = track.image.size();
    if (rect.size.width <= 0 || size.width <= 0)
        return;
    // The cap can be no wider than the picture or the destination.
    const double cap = std::min({ track.leftCapWidth, size.width, rect.size.width });
    const double y = rect.midY() - size.height / 2;
    context.saveGState();
    context.clipToRect({ rect.minX(), y, cap, size.height });
    context.drawImageInRect(track.image, { rect.minX(), y, size.width, size.height });
    context.restoreGState();
    const double rest = rect.size.width - cap;
    const double sourceRest = size.width - cap;
    if (rest <= 0 || sourceRest <= 0)
        return;
    // The whole picture is scaled so its part after the cap fills the rest, and it is shifted left
    // by cap × scale so that source column cap lands at minX + cap. A picture 20 wide with a cap
    // of 5 in a rect 95 wide gives scale 90 / 15 = 6, so it is drawn 120 wide starting 25 left of
    // the rect.
    const double scale = rest / sourceRest;
    context.saveGState();
    context.clipToRect({ rect.minX() + cap, y, rest, size.height });
    context.drawImageInRect(track.image, { rect.minX() + cap - cap * scale, y, size.width * scale, size.height });
    context.restoreGState();
}

void Slider::drawRect(BitmapContext& context, const Rect&)
{
    // When disabled, everything drawn is dimmed by disabledAlpha.
    context.setAlpha(isEnabled() ? 1.0 : disabledAlpha);
    const Rect b = bounds();
    const Rect thumb = thumbRect();
    // Any one picture switches all drawing to pictures, and parts with no picture are not drawn at
    // all.
    if (minimumTrackImage_ || maximumTrackImage_ || thumbImage_) {
        if (minimumTrackImage_)
            drawTrackImage(
                context, *minimumTrackImage_, { b.minX(), b.minY(), thumb.midX() - b.minX(), b.size.height });
        if (maximumTrackImage_)
            drawTrackImage(
                context, *maximumTrackImage_, { thumb.midX(), b.minY(), b.maxX() - thumb.midX(), b.size.height });
        if (thumbImage_) {
            const Size size = thumbImage_->size();
            context.drawImageInRect(*thumbImage_,
                { thumb.midX() - size.width / 2, thumb.midY() - size.height / 2, size.width, size.height });
        }
        return;
    }
    const double trackY = b.midY() - trackThickness / 2;
    context.setFillColor(emptyTrackColor);
    // The empty track runs between the thumb's centre at either end, and the filled part stops at
    // the thumb's current centre.
    context.fillRect({ b.minX() + thumbSide / 2, trackY, trackLength(), trackThickness });
    context.setFillColor(filledTrackColor);
    context.fillRect({ b.minX() + thumbSide / 2, trackY, thumb.midX() - b.minX() - thumbSide / 2, trackThickness });
    context.setFillColor(thumbColor);
    context.fillEllipseInRect(thumb.insetBy(1, 1));
    context.setStrokeColor(thumbBorderColor);
    context.strokeEllipseInRect(thumb.insetBy(1, 1));
}

}
