#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/AccessibilityElement.h"
#include "Platform/UI/AnimatedValue.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class BitmapContext;
class GLLayer;
class ViewController;
class Window;

// How a view's picture (its layer's contents) fits its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// What backs a class of views: a plain layer that the compositor paints, or a GL layer that a
// GL context renders into.
enum class LayerClass { Plain, OpenGL };

// A rectangle of the screen in a tree of views. Geometry is in points: the frame is where the
// view sits in its superview, the bounds its own coordinate space (origin top-left, y down),
// and the centre plus the layer's transform place the bounds in the superview. Views are made
// and held through shared_ptr; a view holds its subviews and knows its superview weakly.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    using DrawCallback = std::function<void(BitmapContext& context, const Rect& rect)>;

    static std::shared_ptr<View> create(const Rect& frame = {});
    explicit View(const Rect& frame = {});
    ~View() override;

    // A subclass backed by another kind of layer hides this with its own and passes it to the
    // constructor below.
    static LayerClass layerClass() { return LayerClass::Plain; }

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame is undefined under a transform other than identity, as on the handset:
    // set the bounds and centre instead.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return layer_.transform(); }
    void setTransform(const AffineTransform& transform);
    // Pixels per point of the view's drawing; the screen's scale unless set.
    double contentScaleFactor() const;
    void setContentScaleFactor(double scale);

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // What is on screen: the model values above, or where an animation has them now (Animation).
    AnimatedValue modelValue(AnimatedProperty property) const;
    AnimatedValue presentationValue(AnimatedProperty property) const;
    Point presentationCenter() const { return std::get<Point>(presentationValue(AnimatedProperty::Center)); }
    Rect presentationBounds() const { return std::get<Rect>(presentationValue(AnimatedProperty::Bounds)); }
    AffineTransform presentationTransform() const
    {
        return std::get<AffineTransform>(presentationValue(AnimatedProperty::Transform));
    }
    double presentationAlpha() const { return std::get<double>(presentationValue(AnimatedProperty::Alpha)); }
    std::optional<Color> presentationBackgroundColor() const
    {
        return std::get<std::optional<Color>>(presentationValue(AnimatedProperty::BackgroundColor));
    }
    // The map from this view's bounds to its superview's bounds as they are on screen.
    AffineTransform presentationTransformToSuperview() const;

    // Identity for code and for people driving the screen.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    // A second name for code rather than for the eye (a web form field's name attribute).
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    // The parts this view draws itself that a person tells apart, in its bounds; none by default.
    virtual std::vector<AccessibilityElement> accessibilityElements() const { return {}; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // Whether fingers after the first on this view reach it too (the window drops them if not).
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    // Whether a finger on this view keeps every other view from getting touches meanwhile, and the
    // other way round.
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    // The tree. Adding a view that has a superview moves it; adding a view to itself or to one of
    // its own subviews is refused.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    // This view or the first descendant, depth first, with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    std::shared_ptr<Window> window() const;

    // Layout: layoutSubviews runs before the next composition after a change of size or setNeedsLayout.
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Drawing: a view that draws (a draw callback or an override of drawRect) is drawn into a
    // bitmap of its bounds at its scale when it needs display, and that bitmap becomes its picture.
    void setNeedsDisplay()
    {
        needsDisplay_ = true;
        didChange();
    }
    bool needsDisplay() const { return needsDisplay_; }
    void setDrawCallback(DrawCallback callback);
    virtual void drawRect(BitmapContext& context, const Rect& rect);
    // Runs the drawing when needed; the compositor calls it for every visible view.
    virtual void displayIfNeeded();

    // Coordinates between this view and another of the same window (null means the window).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // The map from this view's bounds to its superview's bounds.
    AffineTransform transformToSuperview() const;

    // The deepest visible, interactive view under the point (in this view's bounds), or none.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    Responder* nextResponder() const override;

    const std::shared_ptr<GLLayer>& glLayer() const { return layer_.glLayer(); }

protected:
    // A view of the given layer class: an OpenGL one gets a GL layer (setGLLayer).
    View(const Rect& frame, LayerClass layerClass);
    // Makes this a GL view: the layer's drawable follows the bounds times the scale.
    void setGLLayer(std::shared_ptr<GLLayer> layer);
    // The drawing of a subclass that draws without a callback; the default draws nothing.
    virtual bool drawsContent() const { return static_cast<bool>(drawCallback_); }

    virtual void willMoveToSuperview(View* /*superview*/) { }
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View& /*subview*/) { }
    virtual void willRemoveSubview(View& /*subview*/) { }

private:
    friend class ViewController;
    friend class Window;

    void detachFromSuperview();
    // Lets a running animation pick the old value up, and the display show the new one.
    void willChange(AnimatedProperty property) const;
    static void didChange();
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void notifyDidMoveToWindow();
    AffineTransform transformToWindow() const;
    void updateGLDrawableSize();

    Point center_;
    Rect bounds_;
    std::optional<double> contentScaleFactor_;
    bool hidden_ = false;
    double alpha_ = 1.0;
    std::optional<Color> backgroundColor_;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    Layer layer_;
    int tag_ = 0;
    std::string accessibilityLabel_;
    std::string accessibilityIdentifier_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    DrawCallback drawCallback_;
    ViewController* viewController_ = nullptr;
};

}
