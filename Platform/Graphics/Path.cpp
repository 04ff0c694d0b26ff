/*
 * Builds a path as a list of move, line, cubic and close elements, each holding up to three
 * points, and tracks the current point and the start of the open subpath. Quadratic curves, arcs,
 * rectangles, ellipses and rounded rectangles are all reduced to moveToPoint, addLineToPoint,
 * addCurveToPoint and closeSubpath, which keep current_ and subpathStart_ in step. An ellipse is
 * built as a unit circle in a second path, then transformed and appended with addPath.
 * transformedBy and boundingBox read only as many points per element as pointCount gives.
 */
#include "Platform/Graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Gives how many entries of Element::points are meaningful for each kind. transformedBy and
// boundingBox touch only that many, so the unused slots are never read.
int pointCount(Path::Kind kind)
{
    switch (kind) {
    case Path::Kind::Move:
    case Path::Kind::Line:
        return 1;
    case Path::Kind::Curve:
        return 3;
    case Path::Kind::Close:
        return 0;
    }
    return 0;
}

// Angle 0 gives center plus (radius, 0), and pi/2 gives center plus (0, radius).
Point onCircle(Point center, double radius, double angle)
{
    return { center.x + radius * std::cos(angle), center.y + radius * std::sin(angle) };
}

}

void Path::moveToPoint(Point point)
{
    elements_.push_back({ Kind::Move, { point } });
    // Starts a new subpath, and a later closeSubpath returns the current point here.
    current_ = subpathStart_ = point;
}

void Path::addLineToPoint(Point point)
{
    // A line with no point before it has nothing to start from, so it becomes a move instead.
    if (elements_.empty())
        return moveToPoint(point);
    elements_.push_back({ Kind::Line, { point } });
    current_ = point;
}

void Path::addCurveToPoint(Point control1, Point control2, Point end)
{
    // With no current point, the subpath starts at the first control point.
    if (elements_.empty())
        moveToPoint(control1);
    elements_.push_back({ Kind::Curve, { control1, control2, end } });
    current_ = end;
}

void Path::addQuadCurveToPoint(Point control, Point end)
{
    Point start = current_;
    // Each cubic control lies two thirds of the way from an endpoint towards the quadratic
    // control. For example, start (0,0), control (3,3) and end (6,0) give control1 (2,2) and
    // control2 (4,2).
    Point control1 { start.x + 2.0 / 3.0 * (control.x - start.x), start.y + 2.0 / 3.0 * (control.y - start.y) };
    Point control2 { end.x + 2.0 / 3.0 * (control.x - end.x), end.y + 2.0 / 3.0 * (control.y - end.y) };
    addCurveToPoint(control1, control2, end);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    constexpr double fullTurn = 2.0 * std::numbers::pi;
    // Gives the sweep the sign of the direction: counter-clockwise becomes non-negative and
    // clockwise non-positive. For example, 0 to pi/2 drawn clockwise turns a sweep of pi/2 into
    // -3pi/2.
    double sweep = endAngle - startAngle;
    if (clockwise) {
        while (sweep > 0.0)
            sweep -= fullTurn;
    } else {
        while (sweep < 0.0)
            sweep += fullTurn;
    }
    Point start = onCircle(center, radius, startAngle);
    // After a close or on an empty path, the arc opens its own subpath. Otherwise a line joins the
    // current point to the arc's start, unless the pen is already there.
    if (elements_.empty() || elements_.back().kind == Kind::Close)
        moveToPoint(start);
    else if (current_ != start)
        addLineToPoint(start);
    // Quarter turns at most, where a cubic stays within a fraction of a pixel of the circle.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2.0) - 1e-9)));
    // The segment count is the sweep in quarter turns, rounded up; the 1e-9 keeps an exact 2pi at
    // four instead of five. It is at least one, so a zero sweep still emits a curve. For example,
    // 3pi/2 gives three equal steps of pi/2.
    double step = sweep / segments;
    for (int i = 0; i < segments; ++i)
        addArcSegment(center, radius, startAngle + i * step, startAngle + (i + 1) * step);
}

void Path::addArcSegment(Point center, double radius, double from, double to)
{
    // The handle length is 4/3·tan(θ/4)·r, which for a quarter turn is about 0.5523·r. A negative
    // step gives a negative handle, which points the handles the other way for clockwise arcs.
    double handle = 4.0 / 3.0 * std::tan((to - from) / 4.0) * radius;
    Point start = onCircle(center, radius, from);
    Point end = onCircle(center, radius, to);
    // (-sin, cos) is the tangent in the direction of growing angle. control1 moves forward along
    // it from the start, and control2 moves back along it from the end.
    Point control1 { start.x - handle * std::sin(from), start.y + handle * std::cos(from) };
    Point control2 { end.x + handle * std::sin(to), end.y - handle * std::cos(to) };
    addCurveToPoint(control1, control2, end);
}

void Path::addRect(const Rect& rect)
{
    // Visits the corners min/min, max/min, max/max and min/max, then closes the subpath back at
    // the first corner.
    moveToPoint({ rect.minX(), rect.minY() });
    addLineToPoint({ rect.maxX(), rect.minY() });
    addLineToPoint({ rect.maxX(), rect.maxY() });
    addLineToPoint({ rect.minX(), rect.maxY() });
    closeSubpath();
}

void Path::addEllipseInRect(const Rect& rect)
{
    Path circle;
    // Builds a unit circle counter-clockwise from angle 0 in four quarter arcs. It is closed so
    // that it stays a separate subpath once appended.
    circle.addArc({ 0.0, 0.0 }, 1.0, 0.0, 2.0 * std::numbers::pi, false);
    circle.closeSubpath();
    Rect standard = rect.standardized();
    // Scales by half the size and translates to the middle. For example, a rect at (10,20) sized
    // 40×20 gives radii 20 and 10 about (30,30).
    auto toRect = AffineTransform::scaling(standard.size.width / 2.0, standard.size.height / 2.0)
                      .concat(AffineTransform::translation(standard.midX(), standard.midY()));
    addPath(circle.transformedBy(toRect));
}

void Path::addRoundedRect(const Rect& rect, double radius)
{
    Rect r = rect.standardized();
    // Keeps the radius within half the shorter side, so opposite corners cannot overlap. For
    // example, a 30×10 rect asked for radius 8 uses 5.
    radius = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2.0);
    constexpr double quarter = std::numbers::pi / 2.0;
    // Each arc starts on the edge the previous one ended at, so addArc draws that straight side as
    // a line first. With radius 0 the arcs shrink to the corners themselves.
    moveToPoint({ r.minX() + radius, r.minY() });
    addArc({ r.maxX() - radius, r.minY() + radius }, radius, -quarter, 0.0, false);
    addArc({ r.maxX() - radius, r.maxY() - radius }, radius, 0.0, quarter, false);
    addArc({ r.minX() + radius, r.maxY() - radius }, radius, quarter, 2.0 * quarter, false);
    addArc({ r.minX() + radius, r.minY() + radius }, radius, 2.0 * quarter, 3.0 * quarter, false);
    closeSubpath();
}

void Path::closeSubpath()
{
    // Closing twice, or with nothing drawn, adds nothing.
    if (elements_.empty() || elements_.back().kind == Kind::Close)
        return;
    elements_.push_back({ Kind::Close, {} });
    // Later lines and curves start from the subpath's first point.
    current_ = subpathStart_;
}

void Path::addPath(const Path& other)
{
    // The current point and subpath start follow other only when it has elements, so appending an
    // empty path leaves them alone.
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    if (!other.isEmpty()) {
        current_ = other.current_;
        subpathStart_ = other.subpathStart_;
    }
}

Path Path::transformedBy(const AffineTransform& transform) const
{
    // Works on a copy and maps only the used points of each element; close elements carry none.
    Path result = *this;
    for (auto& element : result.elements_) {
        for (int i = 0; i < pointCount(element.kind); ++i)
            element.points[i] = transform.apply(element.points[i]);
    }
    result.current_ = transform.apply(current_);
    result.subpathStart_ = transform.apply(subpathStart_);
    return result;
}

Rect Path::boundingBox() const
{
    // any is false until the first point, which seeds all four extremes. A path with no points
    // gives a zero rect at the origin.
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& element : elements_) {
        for (int i = 0; i < pointCount(element.kind); ++i) {
            Point p = element.points[i];
            minX = any ? std::min(minX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxX = any ? std::max(maxX, p.x) : p.x;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

}
