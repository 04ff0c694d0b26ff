#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Path.h"

#include <memory>
#include <optional>

namespace platform {
class BitmapContext;
class View;
}

// A shape the user moves, resizes and rotates on top of a picture: a path in unit coordinates
// placed by a centre, a size and a rotation, with a knob at each corner of its unit bounding
// box. Coordinates are the view's points, y down; angles are radians. Main thread only.
class VKAnnotation {
public:
    // Knob codes, one bit a corner of the unit path's bounding box before rotation.
    static constexpr int kKnobLowerLeft = 1;
    static constexpr int kKnobLowerRight = 2;
    static constexpr int kKnobUpperLeft = 4;
    static constexpr int kKnobUpperRight = 8;
    static constexpr int kNoKnob = 16;

    // What hitTest answers.
    static constexpr int kHitNone = 0;
    static constexpr int kHitKnob = 1;
    static constexpr int kHitBody = 2;

    // Centred in the rectangle, of its size, unrotated.
    explicit VKAnnotation(const platform::Rect& frame);
    virtual ~VKAnnotation() = default;
    VKAnnotation(const VKAnnotation&) = delete;
    VKAnnotation& operator=(const VKAnnotation&) = delete;

    // The shape in unit coordinates; none for an annotation without a shape.
    virtual std::optional<platform::Path> bezierPath();

    float angle() const { return mRotationAngle_; }
    void setAngle(float angle);
    platform::Point location() const { return mLocation_; }
    void setLocation(platform::Point location);
    platform::Size size() const { return mSize_; }
    void setSize(platform::Size size);
    void setView(std::weak_ptr<platform::View> view);
    bool selectionState() const { return mIsSelected_; }
    void setSelectionState(bool selected);
    bool pathDirty() const { return mIsPathDirty_; }
    void setPathDirty(bool dirty) { mIsPathDirty_ = dirty; }
    void setMinSize(platform::Size size) { mMinSize_ = size; }
    void setMaxFrame(const platform::Rect& frame) { mMaxFrame_ = frame; }

    // Unit path to view: scaled by the size, rotated by the angle, moved to the centre.
    platform::AffineTransform transform() const;
    const platform::Path& trasformedPath();
    platform::Rect frame();

    void offsetBy(platform::Size offset);
    void moveBy(platform::Size offset);
    void setNeedsDisplay();

    // A rotation by `angle` about `center`.
    static platform::AffineTransform rotateTransformPoint(float angle, platform::Point center);

    // The knob's corner in unit coordinates; the unit bounding box's centre for a code that is
    // not one knob.
    platform::Point canonicalCornerPoint(int knob);
    platform::Point knobPoint(int knob);
    // The knob's touch area: a square of 48 points about the knob point, turned with the shape.
    platform::Path knobPathforKnob(int knob);
    bool hitsPointOnKnob(platform::Point point, int knob);
    // The first knob, in code order, whose area holds the point; kNoKnob when none does.
    int knobAtPoint(platform::Point point);
    // Knobs first, so a touch on a knob inside the body resizes.
    int hitTest(platform::Point point);
    // kNoKnob for a code that is not one knob.
    static int partCodeOppositeKnob(int knob);
    int resizeAnchorForPoint(platform::Point point);
    // Moves the knob to the point in the shape's own axes, never below the minimum size: past
    // the opposite knob the shape stays at its minimum against the opposite edges. A code that
    // is not one knob changes nothing.
    void resizeWithKnobToPoint(int knob, platform::Point point);

    // The four knob marks, whatever the selection says.
    void drawRectInContext(const platform::Rect& rect, platform::BitmapContext& context);
    void drawSelectionRect(platform::BitmapContext& context);
    void drawKnob(int knob, platform::BitmapContext& context);

    // Action 0 shifts the shape back inside the maximum frame; other actions do nothing.
    void validateAnnotationsForAction(int action);

private:
    void changed();

    float mRotationAngle_ = 0.0f;
    platform::Point mLocation_;
    platform::Size mSize_;
    std::weak_ptr<platform::View> mView_;
    bool mIsSelected_ = false;
    platform::Path mPath_;
    bool mIsPathDirty_ = true;
    platform::Rect mMaxFrame_;
    platform::Size mMinSize_;
};
