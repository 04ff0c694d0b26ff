/*
 * Base view of the UI tree: each view keeps a center, bounds and layer transform from which its
 * frame is derived, owns an ordered list of subviews and links weakly to its superview. Animatable
 * setters tell the Animator before storing the new value, then ask the Display to present again.
 * Layout and drawing run lazily from needsLayout_ and needsDisplay_, drawing into a bitmap that
 * becomes the layer's contents. Conversion and hit testing chain each view's transform to its
 * superview up to the root.
 */
#include "Platform/UI/View.h"

#include "Platform/GL/GLLayer.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/Animator.h"
#include "Platform/UI/Display.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<View> View::create(const Rect& frame)
{
    return std::make_shared<View>(frame);
}

View::View(const Rect& frame)
{
    setFrame(frame);
}

View::View(const Rect& frame, LayerClass layerClass)
    : View(frame)
{
    if (layerClass == LayerClass::OpenGL)
        setGLLayer(GLLayer::create());
}

View::~View()
{
    // Subviews may outlive this view, so their weak link back is cleared.
    for (auto& subview : subviews_)
        subview->superview_.reset();
}

Rect View::frame() const
{
    // Bounds 100 by 50 under a scale by 2 with center (60, 40) give the frame (-40, -10, 200,
    // 100).
    const Size size = layer_.transform().apply(bounds_.size);
    const double width = std::abs(size.width);
    const double height = std::abs(size.height);
    return { center_.x - width / 2, center_.y - height / 2, width, height };
}

void View::setFrame(const Rect& frame)
{
    // A negative width or height is made positive first; the bounds take only the size and keep
    // their origin.
    const Rect standard = frame.standardized();
    setCenter({ standard.midX(), standard.midY() });
    setBounds({ bounds_.origin, standard.size });
}

void View::setCenter(Point center)
{
    // Equal values return early, so no animation is recorded and no present requested.
    if (center == center_)
        return;
    willChange(AnimatedProperty::Center);
    center_ = center;
    didChange();
}

void View::setTransform(const AffineTransform& transform)
{
    if (transform == layer_.transform())
        return;
    willChange(AnimatedProperty::Transform);
    layer_.setTransform(transform);
    didChange();
}

void View::setHidden(bool hidden)
{
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    didChange();
}

void View::setBackgroundColor(std::optional<Color> color)
{
    if (color == backgroundColor_)
        return;
    willChange(AnimatedProperty::BackgroundColor);
    backgroundColor_ = color;
    didChange();
}

void View::setBounds(const Rect& bounds)
{
    if (bounds == bounds_)
        return;
    willChange(AnimatedProperty::Bounds);
    didChange();
    // Only a size change marks layout, and a redraw under ContentMode::Redraw; moving the bounds
    // origin does neither.
    if (bounds.size != bounds_.size) {
        needsLayout_ = true;
        if (contentMode_ == ContentMode::Redraw)
            needsDisplay_ = true;
    }
    bounds_ = bounds;
    updateGLDrawableSize();
}

double View::contentScaleFactor() const
{
    // Until a scale is set, the main screen's scale is used.
    return contentScaleFactor_.value_or(Screen::mainScreen().scale());
}

void View::setContentScaleFactor(double scale)
{
    contentScaleFactor_ = scale;
    updateGLDrawableSize();
}

void View::setAlpha(double alpha)
{
    // Clamped first, so 1.5 becomes 1.0 and is ignored when alpha is already 1.0.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_)
        return;
    willChange(AnimatedProperty::Alpha);
    alpha_ = alpha;
    didChange();
}

void View::willChange(AnimatedProperty property) const
{
    auto& animator = Animator::shared();
    // Called before the field is assigned, so during it modelValue still gives the old value.
    if (animator.isOpen())
        animator.propertyWillChange(*this, property);
}

void View::didChange()
{
    Display::shared().setNeedsPresent();
}

AnimatedValue View::modelValue(AnimatedProperty property) const
{
    switch (property) {
    case AnimatedProperty::Center:
        return center_;
    case AnimatedProperty::Bounds:
        return bounds_;
    case AnimatedProperty::Transform:
        return layer_.transform();
    case AnimatedProperty::Alpha:
        return alpha_;
    case AnimatedProperty::BackgroundColor:
        // Background colour falls through to the line after the switch.
        break;
    }
    return backgroundColor_;
}

AnimatedValue View::presentationValue(AnimatedProperty property) const
{
    const auto& animator = Animator::shared();
    // A running animation's value wins; otherwise the model value is reported.
    if (animator.hasRunningAnimations()) {
        if (auto moving = animator.presentationValue(*this, property))
            return *moving;
    }
    return modelValue(property);
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    insertSubview(view, subviews_.size());
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index)
{
    insertSubview(view, index);
}

void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto found = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view on top, as addSubview does.
    if (found == subviews_.end())
        return addSubview(view);
    // Taking the view out first may move the sibling, so look it up again after.
    view->detachFromSuperview();
    found = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubview(view, static_cast<std::size_t>(found - subviews_.begin()));
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto found = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (found == subviews_.end())
        return addSubview(view);
    view->detachFromSuperview();
    found = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubview(view, static_cast<std::size_t>(found - subviews_.begin()) + 1);
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index)
{
    // Refuses null, the view itself and any ancestor of this view, which would make the tree a
    // cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    // Moving within the same parent only reorders; the move and window notifications are skipped.
    const bool sameParent = view->superview().get() == this;
    if (!sameParent)
        view->willMoveToSuperview(this);
    view->detachFromSuperview();
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = weak_from_this();
    didChange();
    if (sameParent)
        return;
    // Runs once the view is in place: its superview move, the parent's didAddSubview, then the
    // window move for the whole subtree.
    view->didMoveToSuperview();
    didAddSubview(*view);
    view->notifyDidMoveToWindow();
}

void View::removeFromSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    auto self = shared_from_this(); // the superview may hold the last reference
    Animator::shared().removeAnimations(*this);
    didChange();
    parent->willRemoveSubview(*this);
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    didMoveToSuperview();
    notifyDidMoveToWindow();
}

void View::detachFromSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    // Unlinks without notifications; callers send them around it.
    std::erase_if(parent->subviews_, [this](const auto& subview) { return subview.get() == this; });
    superview_.reset();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    auto found = std::find(subviews_.begin(), subviews_.end(), view);
    // The others keep their order: [A, B, C] with A brought front gives [B, C, A], and the last
    // subview is hit first.
    if (found != subviews_.end())
        std::rotate(found, found + 1, subviews_.end());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view)
{
    auto found = std::find(subviews_.begin(), subviews_.end(), view);
    if (found != subviews_.end())
        std::rotate(subviews_.begin(), found, found + 1);
}

bool View::isDescendantOfView(const View* view) const
{
    // Starts at the view itself, so a view counts as its own descendant.
    for (auto current = shared_from_this(); current; current = current->superview()) {
        if (current.get() == view)
            return true;
    }
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    // Depth-first, this view before its subviews in order; the first match wins.
    if (tag_ == tag)
        return shared_from_this();
    for (auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

std::shared_ptr<Window> View::window() const
{
    auto root = std::const_pointer_cast<View>(shared_from_this());
    while (auto parent = root->superview())
        root = parent;
    // Null when the root of the tree is not a Window.
    return std::dynamic_pointer_cast<Window>(root);
}

void View::notifyDidMoveToWindow()
{
    didMoveToWindow();
    for (auto subview : subviews_)
        subview->notifyDidMoveToWindow();
}

void View::layoutIfNeeded()
{
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a layout that marks the view again keeps the mark for
        // the next pass. Subviews are visited whether or not this view was laid out.
        needsLayout_ = false;
        layoutSubviews();
    }
    for (auto subview : subviews_)
        subview->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const
{
    return bounds_.size;
}

void View::sizeToFit()
{
    const Rect current = frame();
    // Keeps the origin; the default sizeThatFits returns the bounds size, so a plain view is
    // unchanged.
    setFrame({ current.origin, sizeThatFits(current.size) });
}

void View::setDrawCallback(DrawCallback callback)
{
    drawCallback_ = std::move(callback);
    needsDisplay_ = true;
}

void View::drawRect(BitmapContext& context, const Rect& rect)
{
    if (drawCallback_)
        drawCallback_(context, rect);
}

void View::displayIfNeeded()
{
    if (!needsDisplay_)
        return;
    // Cleared even when nothing is drawn or the context fails, so nothing retries until marked
    // again.
    needsDisplay_ = false;
    if (!drawsContent())
        return;
    auto context = BitmapContext::createImageContext(bounds_.size, false, contentScaleFactor());
    if (!context) {
        layer_.setContents(std::nullopt);
        return;
    }
    // Shifts drawing so the bounds origin lands at the bitmap's corner.
    context->translateCTM(-bounds_.origin.x, -bounds_.origin.y);
    drawRect(*context, bounds_);
    layer_.setContents(context->makeImage());
}

AffineTransform View::transformToSuperview() const
{
    // Bounds origin to the bounds' centre, then the layer transform about the centre, then to
    // the centre's place in the superview.
    return AffineTransform::translation(-bounds_.midX(), -bounds_.midY())
        .concat(layer_.transform())
        .concat(AffineTransform::translation(center_.x, center_.y));
}

AffineTransform View::presentationTransformToSuperview() const
{
    const Rect bounds = presentationBounds();
    const Point center = presentationCenter();
    return AffineTransform::translation(-bounds.midX(), -bounds.midY())
        .concat(presentationTransform())
        .concat(AffineTransform::translation(center.x, center.y));
}

AffineTransform View::transformToWindow() const
{
    AffineTransform transform;
    // Stops at the root without applying the root's own transform, so window coordinates are the
    // root view's coordinates.
    for (auto view = shared_from_this(); view && view->superview(); view = view->superview())
        transform = transform.concat(view->transformToSuperview());
    return transform;
}

Point View::convertPointToView(Point point, const View* view) const
{
    const Point inWindow = transformToWindow().apply(point);
    if (!view)
        return inWindow;
    // A null view means the window; a transform with no inverse falls back to identity.
    return view->transformToWindow().inverted().value_or(AffineTransform()).apply(inWindow);
}

Point View::convertPointFromView(Point point, const View* view) const
{
    const Point inWindow = view ? view->transformToWindow().apply(point) : point;
    return transformToWindow().inverted().value_or(AffineTransform()).apply(inWindow);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    const Rect inWindow = transformToWindow().apply(rect);
    if (!view)
        return inWindow;
    return view->transformToWindow().inverted().value_or(AffineTransform()).apply(inWindow);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    const Rect inWindow = view ? view->transformToWindow().apply(rect) : rect;
    return transformToWindow().inverted().value_or(AffineTransform()).apply(inWindow);
}

std::shared_ptr<View> View::hitTest(Point point)
{
    // The point is in bounds coordinates; alpha under 0.01 counts as invisible to touches.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(point))
        return nullptr;
    // Last subviews first, so the topmost view under the point wins; a subview with no inverse
    // transform is skipped, and this view answers when no subview does.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto subview = *it;
        const auto inverse = subview->transformToSuperview().inverted();
        if (!inverse)
            continue;
        if (auto hit = subview->hitTest(inverse->apply(point)))
            return hit;
    }
    return shared_from_this();
}

bool View::pointInside(Point point) const
{
    // Half-open: bounds (0, 0, 100, 50) take x = 99.9 but not x = 100.
    return point.x >= bounds_.minX() && point.x < bounds_.maxX() && point.y >= bounds_.minY()
        && point.y < bounds_.maxY();
}

Responder* View::nextResponder() const
{
    // An attached view controller gets events before the superview.
    if (viewController_)
        return viewController_;
    return superview().get();
}

void View::setGLLayer(std::shared_ptr<GLLayer> layer)
{
    layer_.setGLLayer(std::move(layer));
    updateGLDrawableSize();
}

void View::updateGLDrawableSize()
{
    if (const auto& gl = layer_.glLayer()) {
        const double scale = contentScaleFactor();
        // Points times scale, rounded: 100.3 wide at scale 2 gives 201 pixels.
        gl->setDrawableSize(static_cast<int>(std::lround(bounds_.size.width * scale)),
            static_cast<int>(std::lround(bounds_.size.height * scale)));
    }
}

}
