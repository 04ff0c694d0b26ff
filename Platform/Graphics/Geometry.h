#pragma once

// Points, sizes and rectangles in the handset's conventions: doubles, origin plus size, and
// rectangles whose size may be negative until they are standardized.

namespace platform {

struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    double minX() const;
    double maxX() const;
    double midX() const;
    double minY() const;
    double maxY() const;
    double midY() const;
    double width() const;
    double height() const;

    bool isEmpty() const;
    Rect standardized() const;
    // Edges moved outward to whole numbers, so a fractional size rounds up.
    Rect integral() const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    bool containsPoint(Point point) const;
    bool containsRect(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // The empty rectangle at the origin when the two do not overlap.
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}
