/*
 * Flattens a path into point polygons, then tests every edge of every polygon against a horizontal
 * ray running right from the point; each crossing flips the answer. Each polygon's last point
 * joins its first through the index wrap, so Close elements need no work.
 */
#include "Classes/ImageEdit/EvenOddHitTest.h"

#include <vector>

namespace {

// Each cubic becomes 32 straight pieces, the last one ending exactly at the curve's end point at t
// = 1.
constexpr int curvePieces = 32;

platform::Point cubicPoint(platform::Point p0, platform::Point p1, platform::Point p2, platform::Point p3, double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return { a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y };
}

// The outline as closed polygons.
std::vector<std::vector<platform::Point>> flatten(const platform::Path& path)
{
    std::vector<std::vector<platform::Point>> polygons;
    for (const auto& element : path.elements()) {
        switch (element.kind) {
        case platform::Path::Kind::Move:
            polygons.push_back({ element.points[0] });
            break;
        case platform::Path::Kind::Line:
            // A line with no move before it starts its own polygon; a curve in that case is
            // dropped, having no start point.
            if (polygons.empty())
                polygons.emplace_back();
            polygons.back().push_back(element.points[0]);
            break;
        case platform::Path::Kind::Curve: {
            if (polygons.empty() || polygons.back().empty())
                break;
            const platform::Point start = polygons.back().back();
            for (int i = 1; i <= curvePieces; ++i)
                polygons.back().push_back(cubicPoint(start, element.points[0], element.points[1], element.points[2],
                    static_cast<double>(i) / curvePieces));
            break;
        }
        case platform::Path::Kind::Close:
            break;
        }
    }
    return polygons;
}

bool crossesRay(platform::Point a, platform::Point b, platform::Point point)
{
    // The half-open test counts a vertex at the ray's height for only one of its two edges and
    // rules out horizontal edges, so the division below never divides by zero.
    if ((a.y > point.y) == (b.y > point.y))
        return false;
    const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
    return x > point.x;
}

}

bool evenOddContains(const platform::Path& path, platform::Point point)
{
    bool inside = false;
    for (const auto& polygon : flatten(path)) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            if (crossesRay(polygon[i], polygon[(i + 1) % polygon.size()], point))
                inside = !inside;
        }
    }
    return inside;
}
