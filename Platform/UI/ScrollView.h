#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {

class ScheduledCall;
class ScrollView;

// Room kept around a scroll view's content, in points.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// What a scroll view tells the object that watches it, on the main thread.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) { }
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) { }
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) { }
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) { }
};

// A window onto content larger than itself: the content offset is the bounds' origin, so the
// subviews move with it. A finger dragged more than a few points scrolls the content (and takes
// the touch from the subview it went down on); a finger lifted sooner reaches that subview as a
// tap. After a flick the content glides on, slowing frame by frame on the run loop's clock, and
// springs back inside its limits when it bounces; a paging view settles on a multiple of its size.
class ScrollView : public View {
public:
    static constexpr double frameInterval = 1.0 / 60.0;
    // How far a finger moves before it drags rather than taps.
    static constexpr double dragThreshold = 10.0;

    static std::shared_ptr<ScrollView> create(const Rect& frame = {});
    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets inset) { contentInset_ = inset; }
    Point contentOffset() const { return bounds().origin; }
    // Not clamped, as on the handset; tells the delegate when the offset changes. Animated, the
    // offset moves there over a short time and the delegate hears when it arrives.
    void setContentOffset(Point offset, bool animated = false);
    // The offsets a resting view may take: from minus the top-left inset to the content's far
    // edge (plus the inset) less the bounds.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool always) { alwaysBounceHorizontal_ = always; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool always) { alwaysBounceVertical_ = always; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return motion_ == Motion::Decelerating; }

    // Touches on the content come here first; see the class comment.
    std::shared_ptr<View> hitTest(Point point) override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

private:
    enum class Motion { None, Decelerating, Animating };
    using TouchHandler = void (Responder::*)(const Touches&, const Event&);

    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    // Hands the touches to the subview the finger went down on, while it has it.
    void forward(TouchHandler handler, const Touches& touches, const Event& event);
    void dragBy(Point fingerDelta);
    double followFinger(double offset, double delta, double low, double high) const;
    void endDrag();
    Point pageTarget() const;
    void animateTo(Point target, Motion kind);
    void startFrames();
    void stopMotion();
    void step();
    // One frame of motion; true when it has come to rest.
    bool stepAnimation();
    bool stepDeceleration();
    double glideAxis(double offset, double& velocity, double low, double high) const;

    Size contentSize_;
    EdgeInsets contentInset_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool scrollEnabled_ = true;
    bool alwaysBounceHorizontal_ = false;
    bool alwaysBounceVertical_ = false;
    bool showsHorizontalIndicator_ = true;
    bool showsVerticalIndicator_ = true;

    // The finger: where it went down, the subview it went down on until a drag takes it.
    std::shared_ptr<View> contentTouchView_;
    Point touchStart_;
    Point lastTouch_;
    double lastTouchTime_ = 0.0;
    bool dragging_ = false;
    bool forwarding_ = false;
    Point velocity_;

    Motion motion_ = Motion::None;
    std::shared_ptr<ScheduledCall> frames_;
    bool towardsTarget_ = false;
    Point animationFrom_;
    Point animationTo_;
    int animationFrame_ = 0;
};

}
