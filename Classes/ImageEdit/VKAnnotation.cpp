/*
 * Keeps a shape's placement (centre, size, angle) and maps its unit path into view space through
 * transform(). The mapped path is cached in mPath_ until a setter marks it dirty. The knob points
 * come from the corners of the unit path's bounding box, mapped the same way. Hit-testing,
 * resizing and drawing all start from those knob points. Each change asks the weakly held view, if
 * it still exists, to redraw. Subclasses supply the shape by overriding bezierPath; the base has
 * none, so its path stays empty.
 */
#include "Classes/ImageEdit/VKAnnotation.h"

#include "Classes/ImageEdit/EvenOddHitTest.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/View.h"

#include <array>
#include <bit>
#include <utility>

namespace {

// This is the side of a knob's square touch area in view points. It is twice the drawn mark, so
// the touch area reaches past the mark.
constexpr double knobSide = 48.0;
constexpr double markSide = 24.0;

// Each entry gives the box edges the knob's corner lies on (maxY is the lower edge, y being down)
// and its mark image. It also gives the mark's top-left relative to the knob point, which keeps
// the mark inside the corner: lower-left's {0,-24} puts it above and to the right of the point.
struct KnobCorner {
    int knob;
    bool maxX;
    bool maxY;
    const char* mark;
    platform::Point markOrigin;
};

constexpr std::array<KnobCorner, 4> knobCorners { {
    { VKAnnotation::kKnobLowerLeft, false, true, "CropMark4.png", { 0, -24 } },
    { VKAnnotation::kKnobLowerRight, true, true, "CropMark3.png", { -24, -24 } },
    { VKAnnotation::kKnobUpperLeft, false, false, "CropMark1.png", { 0, 0 } },
    { VKAnnotation::kKnobUpperRight, true, false, "CropMark2.png", { -24, 0 } },
} };

// Indexed by the position of the knob's bit.
constexpr std::array<int, 4> oppositeKnobs { 8, 4, 2, 1 };

// This is true only for one of the four knob bits; 0, kNoKnob and combinations such as 3 all fail.
bool isOneKnob(int knob)
{
    return knob > 0 && knob < VKAnnotation::kNoKnob && std::has_single_bit(static_cast<unsigned>(knob));
}

// This returns null for any code that is not a single knob, and callers use that as their guard.
const KnobCorner* cornerOf(int knob)
{
    for (const auto& corner : knobCorners) {
        if (corner.knob == knob)
            return &corner;
    }
    return nullptr;
}

// One axis of a resize, in the shape's own frame: the new length and centre. Below the minimum,
// the shape keeps its minimum length against the opposite edge.
std::pair<double, double> resizedAxis(
    double length, double grow, double delta, double center, double opposite, double minimum)
{
    // Example: a width of 100 dragged 20 right by the right knob (grow 1) gives 120, with the
    // centre moved 10 right. The left knob (grow -1) dragged 20 left (delta -20) also gives 120,
    // with the centre moved 10 left.
    const double resized = length + grow * delta;
    if (resized > minimum)
        return { resized, center + delta / 2 };
    // Example: with width 100 and minimum 60, dragging the right knob 50 left gives 50. The width
    // then becomes 60, centred 30 past the left edge. A result exactly at the minimum also lands
    // here, with the same length.
    return { minimum, opposite + grow * minimum / 2 };
}

platform::Size difference(platform::Point a, platform::Point b)
{
    return { a.x - b.x, a.y - b.y };
}

}

VKAnnotation::VKAnnotation(const platform::Rect& frame)
    : mLocation_ { frame.midX(), frame.midY() }
    , mSize_ { frame.size }
{
}

std::optional<platform::Path> VKAnnotation::bezierPath()
{
    return std::nullopt;
}

void VKAnnotation::setAngle(float angle)
{
    setNeedsDisplay();
    mRotationAngle_ = angle;
    changed();
}

void VKAnnotation::setLocation(platform::Point location)
{
    setNeedsDisplay();
    mLocation_ = location;
    changed();
}

void VKAnnotation::setSize(platform::Size size)
{
    setNeedsDisplay();
    mSize_ = size;
    changed();
}

// This marks the cached path stale, so the next trasformedPath or frame call rebuilds it from the
// new placement.
void VKAnnotation::changed()
{
    mIsPathDirty_ = true;
    setNeedsDisplay();
}

void VKAnnotation::setView(std::weak_ptr<platform::View> view)
{
    mView_ = std::move(view);
    setNeedsDisplay();
}

void VKAnnotation::setSelectionState(bool selected)
{
    mIsSelected_ = selected;
    setNeedsDisplay();
}

platform::AffineTransform VKAnnotation::transform() const
{
    return platform::AffineTransform()
        .translatedBy(mLocation_.x, mLocation_.y)
        .rotatedBy(mRotationAngle_)
        .scaledBy(mSize_.width, mSize_.height);
}

// The path is rebuilt only when dirty. A shape without a path caches an empty path, so the flag
// still clears.
const platform::Path& VKAnnotation::trasformedPath()
{
    if (mIsPathDirty_) {
        mPath_ = platform::Path();
        if (auto unit = bezierPath())
            mPath_ = unit->transformedBy(transform());
        mIsPathDirty_ = false;
    }
    return mPath_;
}

platform::Rect VKAnnotation::frame()
{
    return trasformedPath().boundingBox();
}

void VKAnnotation::offsetBy(platform::Size offset)
{
    mLocation_.x += offset.width;
    mLocation_.y += offset.height;
    // A zero offset keeps the cached path valid; moveBy still redraws.
    if (offset != platform::Size {})
        changed();
}

void VKAnnotation::moveBy(platform::Size offset)
{
    setNeedsDisplay();
    offsetBy(offset);
}

void VKAnnotation::setNeedsDisplay()
{
    if (auto view = mView_.lock())
        view->setNeedsDisplay();
}

platform::AffineTransform VKAnnotation::rotateTransformPoint(float angle, platform::Point center)
{
    return platform::AffineTransform()
        .translatedBy(center.x, center.y)
        .rotatedBy(angle)
        .translatedBy(-center.x, -center.y);
}

platform::Point VKAnnotation::canonicalCornerPoint(int knob)
{
    // The box comes from the unscaled, unrotated path, so the corner is in unit coordinates;
    // knobPoint maps it to the view.
    const platform::Rect box = bezierPath().value_or(platform::Path()).boundingBox();
    const KnobCorner* corner = cornerOf(knob);
    if (!corner)
        return { box.midX(), box.midY() };
    return { corner->maxX ? box.maxX() : box.minX(), corner->maxY ? box.maxY() : box.minY() };
}

platform::Point VKAnnotation::knobPoint(int knob)
{
    return transform().apply(canonicalCornerPoint(knob));
}

platform::Path VKAnnotation::knobPathforKnob(int knob)
{
    const platform::Point center = knobPoint(knob);
    platform::Path square;
    square.addRect({ center.x - knobSide / 2, center.y - knobSide / 2, knobSide, knobSide });
    // The square is turned about its own centre, so the touch area lines up with the rotated
    // corner.
    return square.transformedBy(rotateTransformPoint(mRotationAngle_, center));
}

bool VKAnnotation::hitsPointOnKnob(platform::Point point, int knob)
{
    // Without this guard, a non-knob code would test a square about the box's centre, which
    // canonicalCornerPoint gives for such codes.
    return cornerOf(knob) && evenOddContains(knobPathforKnob(knob), point);
}

int VKAnnotation::knobAtPoint(platform::Point point)
{
    // Knobs are tested in the order 1, 2, 4, 8, so where two squares overlap the lower code wins.
    for (const auto& corner : knobCorners) {
        if (hitsPointOnKnob(point, corner.knob))
            return corner.knob;
    }
    return kNoKnob;
}

int VKAnnotation::hitTest(platform::Point point)
{
    if (knobAtPoint(point) != kNoKnob)
        return kHitKnob;
    return evenOddContains(trasformedPath(), point) ? kHitBody : kHitNone;
}

int VKAnnotation::partCodeOppositeKnob(int knob)
{
    if (!isOneKnob(knob))
        return kNoKnob;
    // The bit position picks the diagonal opposite: 1 (bit 0) gives 8, and 4 (bit 2) gives 2.
    return oppositeKnobs[std::countr_zero(static_cast<unsigned>(knob))];
}

int VKAnnotation::resizeAnchorForPoint(platform::Point point)
{
    return partCodeOppositeKnob(knobAtPoint(point));
}

void VKAnnotation::resizeWithKnobToPoint(int knob, platform::Point point)
{
    if (!cornerOf(knob))
        return;
    // The resize is worked in the shape's unrotated frame, got by turning points back about the
    // current centre.
    const platform::Point center = mLocation_;
    const auto unrotate = rotateTransformPoint(-mRotationAngle_, center);
    // This is the knob's movement along the shape's own axes, measured from the knob point at the
    // current size.
    const platform::Size d = difference(unrotate.apply(point), unrotate.apply(knobPoint(knob)));

    // Which way the knob's movement grows the shape, and on which side of the opposite knob the
    // smallest shape lies.
    const double growX = (knob == kKnobLowerLeft || knob == kKnobUpperLeft) ? -1.0 : 1.0;
    const double growY = (knob == kKnobUpperLeft || knob == kKnobUpperRight) ? -1.0 : 1.0;
    // This is read before setSize, so it is the opposite corner as it stood before this resize.
    const platform::Point opposite = unrotate.apply(knobPoint(partCodeOppositeKnob(knob)));
    const auto [width, centerX] = resizedAxis(mSize_.width, growX, d.width, center.x, opposite.x, mMinSize_.width);
    const auto [height, centerY] = resizedAxis(mSize_.height, growY, d.height, center.y, opposite.y, mMinSize_.height);
    // The size is set first, then the new centre is turned back into view coordinates about the
    // old centre.
    setSize({ width, height });
    setLocation(rotateTransformPoint(mRotationAngle_, center).apply(platform::Point { centerX, centerY }));
}

void VKAnnotation::drawRectInContext(const platform::Rect& /*rect*/, platform::BitmapContext& context)
{
    drawSelectionRect(context);
}

void VKAnnotation::drawSelectionRect(platform::BitmapContext& context)
{
    for (const auto& corner : knobCorners)
        drawKnob(corner.knob, context);
}

void VKAnnotation::drawKnob(int knob, platform::BitmapContext& context)
{
    const KnobCorner* corner = cornerOf(knob);
    if (!corner)
        return;
    const auto mark = platform::BundleImages::named(corner->mark);
    if (!mark)
        return;
    const platform::Point point = knobPoint(knob);
    // The state is saved and restored so the translation and rotation stay out of the caller's
    // context.
    context.saveGState();
    context.translateCTM(point.x, point.y);
    context.rotateCTM(mRotationAngle_);
    context.drawImageInRect(*mark, { corner->markOrigin, { markSide, markSide } });
    context.restoreGState();
}

void VKAnnotation::validateAnnotationsForAction(int action)
{
    if (action != 0)
        return;
    // The frame is the rotated path's bounding box, so a turned shape is held in by its outer box.
    const platform::Rect box = frame();
    platform::Size shift;
    // Example: with the maximum frame's bottom at 400 and the box's at 420, the shape moves 20 up.
    // A box taller than the maximum frame is held only at the bottom, and one wider only at the
    // left.
    if (box.maxY() > mMaxFrame_.maxY())
        shift.height = mMaxFrame_.maxY() - box.maxY();
    else if (box.minY() < mMaxFrame_.minY())
        shift.height = mMaxFrame_.minY() - box.minY();
    if (box.minX() < mMaxFrame_.minX())
        shift.width = mMaxFrame_.minX() - box.minX();
    else if (box.maxX() > mMaxFrame_.maxX())
        shift.width = mMaxFrame_.maxX() - box.maxX();
    offsetBy(shift);
    setNeedsDisplay();
}
