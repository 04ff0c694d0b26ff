/*
 * Rect accessors accept negative sizes by taking the minimum and maximum of both edges, so most
 * operations work on the standardized form. Only isEmpty looks at the raw size, and intersection
 * and union build their results from the min and max edges.
 */
#include "Platform/Graphics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

double Rect::minX() const
{
    // Origin x 10 with width -4 gives minX 6 and maxX 10, and midX is still 8.
    return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const
{
    return std::max(origin.x, origin.x + size.width);
}
double Rect::midX() const
{
    return origin.x + size.width / 2.0;
}
double Rect::minY() const
{
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const
{
    return std::max(origin.y, origin.y + size.height);
}
double Rect::midY() const
{
    return origin.y + size.height / 2.0;
}
double Rect::width() const
{
    return std::abs(size.width);
}
double Rect::height() const
{
    return std::abs(size.height);
}

bool Rect::isEmpty() const
{
    // Only a zero size is empty; a negative size is not.
    return size.width == 0.0 || size.height == 0.0;
}

Rect Rect::standardized() const
{
    return { minX(), minY(), width(), height() };
}

Rect Rect::integral() const
{
    // Empty rects are only normalised, so a zero width stays zero instead of growing to a whole
    // unit.
    if (isEmpty())
        return standardized();
    double left = std::floor(minX());
    double top = std::floor(minY());
    // Edges move outward: {0.5, 0.5, 2, 2} becomes {0, 0, 3, 3}.
    return { left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top };
}

Rect Rect::insetBy(double dx, double dy) const
{
    Rect r = standardized();
    // Positive insets shrink each side, so a rect 10 wide inset by 2 is 6 wide.
    return { r.origin.x + dx, r.origin.y + dy, r.size.width - 2.0 * dx, r.size.height - 2.0 * dy };
}

Rect Rect::offsetBy(double dx, double dy) const
{
    return { origin.x + dx, origin.y + dy, size.width, size.height };
}

bool Rect::containsPoint(Point point) const
{
    // Half-open, so a point on maxX or maxY is outside.
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::containsRect(const Rect& other) const
{
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const
{
    return !intersection(other).isEmpty();
}

Rect Rect::intersection(const Rect& other) const
{
    double left = std::max(minX(), other.minX());
    double right = std::min(maxX(), other.maxX());
    double top = std::max(minY(), other.minY());
    double bottom = std::min(maxY(), other.maxY());
    // Rects that only touch, or that do not meet at all, give a default-built Rect.
    if (right <= left || bottom <= top)
        return {};
    return { left, top, right - left, bottom - top };
}

Rect Rect::unionWith(const Rect& other) const
{
    // An empty rect adds nothing, even when its origin lies far from the other.
    if (isEmpty())
        return other.standardized();
    if (other.isEmpty())
        return standardized();
    double left = std::min(minX(), other.minX());
    double top = std::min(minY(), other.minY());
    return { left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top };
}

}
