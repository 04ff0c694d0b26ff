#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Geometry.h"

#include <vector>

namespace platform {

// A shape in user space made of straight and cubic segments; arcs, ellipses and rounded
// rectangles are turned into cubics as they are added, so a path can be transformed exactly.
class Path {
public:
    enum class Kind { Move, Line, Curve, Close };
    struct Element {
        Kind kind;
        Point points[3];
    };

    void moveToPoint(Point point);
    void addLineToPoint(Point point);
    void addCurveToPoint(Point control1, Point control2, Point end);
    void addQuadCurveToPoint(Point control, Point end);
    // Angles in radians from the x axis towards y; `clockwise` runs them downward.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius);
    void closeSubpath();
    void addPath(const Path& other);

    bool isEmpty() const { return elements_.empty(); }
    Point currentPoint() const { return current_; }
    const std::vector<Element>& elements() const { return elements_; }
    Path transformedBy(const AffineTransform& transform) const;
    // Smallest rectangle holding every point, control points included.
    Rect boundingBox() const;

private:
    void addArcSegment(Point center, double radius, double from, double to);

    std::vector<Element> elements_;
    Point current_;
    Point subpathStart_;
};

}
