/*
 * Scrolls by moving its bounds origin, the content offset, between limits set by contentSize_ and
 * contentInset_. hitTest() claims every touch that lands in it, so touches come here first and are
 * passed to the subview under the finger. Once the finger travels past dragThreshold, that
 * subview's touches are cancelled and the content follows the finger. On lift the view pages,
 * glides with decay and springs back from past the edges, or stops. Each motion is a repeating
 * ScheduledCall in frames_ that calls step() every frameInterval until stepAnimation() or
 * stepDeceleration() reports the end; the delegate is then told.
 */
#include "Platform/UI/ScrollView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/ScheduledCall.h"
#include "Platform/UI/Touch.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Speeds in points a second.
constexpr double minimumSpeed = 10.0;
// A lift faster than this turns the page in the offset's direction of travel; slower ones go to
// the nearest page.
constexpr double pageFlickSpeed = 300.0;
// What is left of the speed after a frame of gliding, and of an overshoot after a frame of
// springing back.
const double glideDecay = std::pow(0.998, 1000.0 * ScrollView::frameInterval);
// Each frame past the edge keeps 80% of the overshoot: 20 points become 16, then 12.8.
constexpr double springBack = 0.8;
// Speed still heading outwards past an edge halves each frame.
constexpr double outwardBrake = 0.5;
// A finger that rested this long before lifting throws nothing.
constexpr double restBeforeLift = 0.1;
// An animated scroll takes this many frames of frameInterval.
constexpr int animationFrames = 18;

double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

}

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame)
{
    return std::make_shared<ScrollView>(frame);
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    // Content beyond the bounds is not shown.
    setClipsToBounds(true);
}

ScrollView::~ScrollView()
{
    // Cancelling keeps the call from firing for a view that is gone.
    if (frames_)
        frames_->cancel();
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    // Animated moves go through stepAnimation(), which sets each frame's offset through the
    // non-animated path below.
    if (animated)
        return animateTo(offset, Motion::Animating);
    // An unchanged offset neither relays out nor tells the delegate.
    if (offset == contentOffset())
        return;
    setBounds({ offset, bounds().size });
    // What a scroll view shows can depend on where it is (a table's rows in sight).
    setNeedsLayout();
    if (auto delegate = delegate_.lock())
        delegate->scrollViewDidScroll(*this);
}

Point ScrollView::minimumContentOffset() const
{
    // Insets let the content be pulled past its edge: a top inset of 20 gives a minimum y of -20.
    return { -contentInset_.left, -contentInset_.top };
}

Point ScrollView::maximumContentOffset() const
{
    const Point low = minimumContentOffset();
    const Size size = bounds().size;
    // Content 1000 high in a 480-high view with no bottom inset gives a maximum y of 520; content
    // shorter than the view gives the minimum, so that axis has no range.
    return { std::max(low.x, contentSize_.width + contentInset_.right - size.width),
        std::max(low.y, contentSize_.height + contentInset_.bottom - size.height) };
}

bool ScrollView::scrollsHorizontally() const
{
    // alwaysBounceHorizontal_ lets an axis with no range still be dragged and bounce.
    return maximumContentOffset().x > minimumContentOffset().x || alwaysBounceHorizontal_;
}

bool ScrollView::scrollsVertically() const
{
    return maximumContentOffset().y > minimumContentOffset().y || alwaysBounceVertical_;
}

std::shared_ptr<View> ScrollView::hitTest(Point point)
{
    auto hit = View::hitTest(point);
    if (!hit || !scrollEnabled_)
        return hit;
    // While scrolling is enabled the view keeps every touch that hits it or a subview and passes
    // them on itself; a point that hits nothing still returns null.
    return shared_from_this();
}

void ScrollView::touchesBegan(const Touches& touches, const Event& event)
{
    // A subview that passes its touches on to its next responder hands them back here.
    if (forwarding_)
        return;
    // A touch that lands while the view glides or animates stops the motion and is not passed to
    // content.
    const bool wasMoving = motion_ != Motion::None;
    stopMotion();
    const auto& touch = *touches.front();
    // Positions are taken with no view so they do not shift as the content offset changes under
    // the finger.
    touchStart_ = lastTouch_ = touch.locationInView(nullptr);
    lastTouchTime_ = event.timestamp;
    velocity_ = {};
    // A finger that stops a moving view only stops it.
    auto target = wasMoving ? nullptr : View::hitTest(touch.locationInView(this));
    // A hit on the scroll view itself, with no subview under the finger, leaves nothing to forward
    // to.
    contentTouchView_ = target.get() == this ? nullptr : target;
    forward(&Responder::touchesBegan, touches, event);
}

void ScrollView::touchesMoved(const Touches& touches, const Event& event)
{
    if (forwarding_)
        return;
    const Point location = touches.front()->locationInView(nullptr);
    // Dragging starts once, when the finger has moved more than dragThreshold from where it came
    // down.
    if (!dragging_ && scrollEnabled_ && distance(location, touchStart_) > dragThreshold) {
        dragging_ = true;
        // From here the content view gets a cancel instead of further moves or an end.
        forward(&Responder::touchesCancelled, touches, event);
        contentTouchView_.reset();
        if (auto delegate = delegate_.lock())
            delegate->scrollViewWillBeginDragging(*this);
    }
    if (!dragging_)
        return forward(&Responder::touchesMoved, touches, event);
    const Point delta { location.x - lastTouch_.x, location.y - lastTouch_.y };
    // At least one frame, so events very close together neither divide by zero nor give huge
    // speeds.
    const double elapsed = std::max(event.timestamp - lastTouchTime_, frameInterval);
    // The offset moves against the finger: a finger going up 12 points in 0.02 s gives a y
    // velocity of 600; an axis that does not scroll keeps 0.
    velocity_ = { scrollsHorizontally() ? -delta.x / elapsed : 0.0, scrollsVertically() ? -delta.y / elapsed : 0.0 };
    lastTouch_ = location;
    lastTouchTime_ = event.timestamp;
    dragBy(delta);
}

void ScrollView::touchesEnded(const Touches& touches, const Event& event)
{
    if (forwarding_)
        return;
    // After a drag has started contentTouchView_ is empty, so only a tap reaches the content's
    // touchesEnded.
    forward(&Responder::touchesEnded, touches, event);
    contentTouchView_.reset();
    if (!dragging_)
        return;
    // A finger that held still for over 0.1 s before lifting throws nothing, though an offset past
    // an edge still springs back in endDrag.
    if (event.timestamp - lastTouchTime_ > restBeforeLift)
        velocity_ = {};
    endDrag();
}

void ScrollView::touchesCancelled(const Touches& touches, const Event& event)
{
    if (forwarding_)
        return;
    forward(&Responder::touchesCancelled, touches, event);
    contentTouchView_.reset();
    if (!dragging_)
        return;
    // A cancelled drag never throws, but endDrag still settles the offset.
    velocity_ = {};
    endDrag();
}

void ScrollView::forward(TouchHandler handler, const Touches& touches, const Event& event)
{
    if (!contentTouchView_)
        return;
    // The flag makes this view ignore the touches if the content view sends them back up the
    // responder chain during the call.
    forwarding_ = true;
    ((*contentTouchView_).*handler)(touches, event);
    forwarding_ = false;
}

void ScrollView::dragBy(Point fingerDelta)
{
    const Point offset = contentOffset();
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    setContentOffset({ scrollsHorizontally() ? followFinger(offset.x, fingerDelta.x, low.x, high.x) : offset.x,
        scrollsVertically() ? followFinger(offset.y, fingerDelta.y, low.y, high.y) : offset.y });
}

double ScrollView::followFinger(double offset, double delta, double low, double high) const
{
    // The offset moves against the finger.
    const double target = offset - delta;
    // A target within the limits is followed exactly.
    if (target >= low && target <= high)
        return target;
    // A target outside the limits is clamped without bouncing; with bouncing the offset moves half
    // the finger's way, so from 2 a finger 8 points down gives -2 against a minimum of 0.
    if (!bounces_)
        return std::clamp(target, low, high);
    // Past the edge the content lags the finger, by half.
    return offset - delta / 2;
}

void ScrollView::endDrag()
{
    dragging_ = false;
    if (pagingEnabled_) {
        // Paging skips the glide: the offset animates to a page boundary, reported at its end as a
        // deceleration.
        const Point target = pageTarget();
        const bool moves = target != contentOffset();
        if (auto delegate = delegate_.lock())
            delegate->scrollViewDidEndDragging(*this, moves);
        if (moves)
            animateTo(target, Motion::Decelerating);
        return;
    }
    const Point offset = contentOffset();
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    const bool outside = offset.x < low.x || offset.x > high.x || offset.y < low.y || offset.y > high.y;
    // An offset past an edge always glides, so that it springs back even without speed.
    const bool glides = std::hypot(velocity_.x, velocity_.y) >= minimumSpeed || outside;
    if (auto delegate = delegate_.lock())
        delegate->scrollViewDidEndDragging(*this, glides);
    if (!glides)
        return;
    // Selects deceleration stepping in step(), not the fixed-frame animation.
    towardsTarget_ = false;
    motion_ = Motion::Decelerating;
    startFrames();
}

Point ScrollView::pageTarget() const
{
    const auto axis = [](double offset, double velocity, double page, double low, double high) {
        // An axis with no page size stays where it is.
        if (page <= 0)
            return offset;
        const double position = offset / page;
        double index = std::round(position);
        // With 320-point pages at offset 400 (position 1.25): a slow lift goes to page 1 (320), a
        // flick over 300 forward to page 2 (640), and one backward to page 1 (ceil 2 minus 1); the
        // result is then clamped to the offset limits.
        if (velocity > pageFlickSpeed)
            index = std::floor(position) + 1;
        else if (velocity < -pageFlickSpeed)
            index = std::ceil(position) - 1;
        return std::clamp(index * page, low, high);
    };
    const Point offset = contentOffset();
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    // A page is the view's own size on that axis, counted from offset 0.
    const Size size = bounds().size;
    return { scrollsHorizontally() ? axis(offset.x, velocity_.x, size.width, low.x, high.x) : offset.x,
        scrollsVertically() ? axis(offset.y, velocity_.y, size.height, low.y, high.y) : offset.y };
}

void ScrollView::animateTo(Point target, Motion kind)
{
    // Any motion under way is stopped first, so that a single frame call drives the view.
    stopMotion();
    animationFrom_ = contentOffset();
    animationTo_ = target;
    animationFrame_ = 0;
    towardsTarget_ = true;
    motion_ = kind;
    startFrames();
}

void ScrollView::startFrames()
{
    // The call holds the view weakly: a view dropped while moving stops with it.
    frames_ = std::make_shared<ScheduledCall>(
        [weak = std::weak_ptr<View>(shared_from_this())] {
            if (auto view = std::static_pointer_cast<ScrollView>(weak.lock()))
                view->step();
        },
        Clock::duration(frameInterval), ScheduledCall::Repeats::Yes);
    // The first step comes one frame after now, then every frameInterval.
    RunLoop::current().schedule(frames_, Clock::now() + Clock::duration(frameInterval));
}

void ScrollView::stopMotion()
{
    if (frames_)
        frames_->cancel();
    frames_.reset();
    motion_ = Motion::None;
}

void ScrollView::step()
{
    // Read before stopMotion() sets motion_ to None, to pick the delegate call.
    const Motion current = motion_;
    if (towardsTarget_ ? stepAnimation() : stepDeceleration()) {
        stopMotion();
        if (auto delegate = delegate_.lock()) {
            if (current == Motion::Decelerating)
                delegate->scrollViewDidEndDecelerating(*this);
            else
                delegate->scrollViewDidEndScrollingAnimation(*this);
        }
    }
}

bool ScrollView::stepAnimation()
{
    ++animationFrame_;
    const double t = static_cast<double>(animationFrame_) / animationFrames;
    // Ease-out: at frame 9 of 18, t is 0.5 and the offset is 75% of the way; the last frame lands
    // exactly on the target.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t);
    setContentOffset({ animationFrom_.x + (animationTo_.x - animationFrom_.x) * eased,
        animationFrom_.y + (animationTo_.y - animationFrom_.y) * eased });
    return animationFrame_ >= animationFrames;
}

bool ScrollView::stepDeceleration()
{
    const Point offset = contentOffset();
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    // Both axes step; an axis that does not scroll has zero speed and stays put while within its
    // limits.
    const Point next { glideAxis(offset.x, velocity_.x, low.x, high.x),
        glideAxis(offset.y, velocity_.y, low.y, high.y) };
    setContentOffset(next);
    const bool inside = next.x >= low.x && next.x <= high.x && next.y >= low.y && next.y <= high.y;
    // Ends only once the offset is back within limits and both speeds have died out.
    return inside && velocity_.x == 0 && velocity_.y == 0;
}

double ScrollView::glideAxis(double offset, double& velocity, double low, double high) const
{
    if (offset < low || offset > high) {
        const double limit = offset < low ? low : high;
        // Still moving away from the edge, since (offset - limit) and velocity share a sign: the
        // speed halves and the offset goes on outwards.
        if (bounces_ && std::abs(velocity) >= minimumSpeed && (offset - limit) * velocity > 0) {
            velocity *= outwardBrake;
            return offset + velocity * frameInterval;
        }
        // Otherwise the glide stops and springs back: the overshoot keeps 80% per frame and snaps
        // to the edge under half a point, or at once without bouncing.
        velocity = 0;
        const double excess = (offset - limit) * springBack;
        return bounces_ && std::abs(excess) >= 0.5 ? limit + excess : limit;
    }
    double next = offset + velocity * frameInterval;
    // glideDecay is 0.998 per millisecond taken over one frame; for a frame of 1/60 s that is
    // about 0.967, so the speed falls by roughly 3% a frame.
    velocity *= glideDecay;
    // Below 10 points a second the glide stops.
    if (std::abs(velocity) < minimumSpeed)
        velocity = 0;
    // Without bouncing the glide halts at the edge; with bouncing it may cross, and the next frame
    // takes the outside branch.
    if (!bounces_ && (next < low || next > high)) {
        next = std::clamp(next, low, high);
        velocity = 0;
    }
    return next;
}

}
