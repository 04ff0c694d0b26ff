#include "Platform/UI/WebBoxPainter.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform {

namespace {

struct Radii {
    double topLeftX = 0, topLeftY = 0, topRightX = 0, topRightY = 0;
    double bottomRightX = 0, bottomRightY = 0, bottomLeftX = 0, bottomLeftY = 0;
};

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    Radii radii;
};

struct Widths {
    double left = 0, top = 0, right = 0, bottom = 0;
};

enum class Side { Top, Right, Bottom, Left };

// Radii that together would overrun a side shrink by one factor for the whole box.
Radii fitted(Radii r, double width, double height)
{
    double factor = 1;
    const auto limit = [&](double length, double a, double b) {
        if (a + b > length)
            factor = std::min(factor, length / (a + b));
    };
    limit(width, r.topLeftX, r.topRightX);
    limit(width, r.bottomLeftX, r.bottomRightX);
    limit(height, r.topLeftY, r.bottomLeftY);
    limit(height, r.topRightY, r.bottomRightY);
    for (double* value : { &r.topLeftX, &r.topLeftY, &r.topRightX, &r.topRightY, &r.bottomRightX, &r.bottomRightY,
             &r.bottomLeftX, &r.bottomLeftY })
        *value = std::max(0.0, *value * factor);
    return r;
}

Box boxOf(const litehtml::position& position, const litehtml::border_radiuses& r)
{
    Box box { double(position.x), double(position.y), double(position.width), double(position.height), {} };
    box.radii = fitted(
        { double(r.top_left_x), double(r.top_left_y), double(r.top_right_x), double(r.top_right_y),
            double(r.bottom_right_x), double(r.bottom_right_y), double(r.bottom_left_x), double(r.bottom_left_y) },
        box.width, box.height);
    return box;
}

// The box less the widths on each side, its corners rounded by what the widths leave of the radii.
Box inset(const Box& box, const Widths& w)
{
    const Radii& r = box.radii;
    return { box.x + w.left, box.y + w.top, std::max(0.0, box.width - w.left - w.right),
        std::max(0.0, box.height - w.top - w.bottom),
        { std::max(0.0, r.topLeftX - w.left), std::max(0.0, r.topLeftY - w.top), std::max(0.0, r.topRightX - w.right),
            std::max(0.0, r.topRightY - w.top), std::max(0.0, r.bottomRightX - w.right),
            std::max(0.0, r.bottomRightY - w.bottom), std::max(0.0, r.bottomLeftX - w.left),
            std::max(0.0, r.bottomLeftY - w.bottom) } };
}

Widths scaled(const Widths& w, double factor)
{
    return { w.left * factor, w.top * factor, w.right * factor, w.bottom * factor };
}

void corner(cairo_t* cairo, double centreX, double centreY, double rx, double ry, double from, double to)
{
    if (rx <= 0 || ry <= 0) {
        cairo_line_to(cairo, centreX + rx * std::cos(from), centreY + ry * std::sin(from));
        return;
    }
    cairo_save(cairo);
    cairo_translate(cairo, centreX, centreY);
    cairo_scale(cairo, rx, ry);
    cairo_arc(cairo, 0, 0, 1, from, to);
    cairo_restore(cairo);
}

// Clockwise from the top edge's left end.
void addPath(cairo_t* cairo, const Box& b)
{
    const Radii& r = b.radii;
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cairo);
    cairo_move_to(cairo, b.x + r.topLeftX, b.y);
    corner(cairo, b.x + b.width - r.topRightX, b.y + r.topRightY, r.topRightX, r.topRightY, -pi / 2, 0);
    corner(cairo, b.x + b.width - r.bottomRightX, b.y + b.height - r.bottomRightY, r.bottomRightX, r.bottomRightY, 0,
        pi / 2);
    corner(cairo, b.x + r.bottomLeftX, b.y + b.height - r.bottomLeftY, r.bottomLeftX, r.bottomLeftY, pi / 2, pi);
    corner(cairo, b.x + r.topLeftX, b.y + r.topLeftY, r.topLeftX, r.topLeftY, pi, 3 * pi / 2);
    cairo_close_path(cairo);
}

// Paints the band between two boxes, one inside the other.
void fillBetween(cairo_t* cairo, const Box& outer, const Box& inner)
{
    addPath(cairo, outer);
    addPath(cairo, inner);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cairo);
}

bool isDrawn(const litehtml::border& border)
{
    return border.width > 0 && border.style > litehtml::border_style_hidden && border.color.alpha > 0;
}

void setColour(cairo_t* cairo, const litehtml::web_color& colour)
{
    cairo_set_source_rgba(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0);
}

// A colour a third brighter or darker, its hue kept: its largest channel moves by a third of the
// scale and the others in proportion. Black brightens to a dark grey.
litehtml::web_color brightened(const litehtml::web_color& colour, double by)
{
    const double largest = std::max({ colour.red, colour.green, colour.blue }) / 255.0;
    if (largest == 0)
        return { 84, 84, 84, colour.alpha };
    const double factor = std::clamp(largest + by, 0.0, 1.0) / largest;
    const auto channel = [&](unsigned char value) {
        return static_cast<unsigned char>(std::clamp(std::lround(value * factor), 0L, 255L));
    };
    return { channel(colour.red), channel(colour.green), channel(colour.blue), colour.alpha };
}

// The lit and the shaded sides of a groove, ridge, inset or outset border, as browsers shade them: a
// colour too dark to shade darker is lit once for the shade and twice for the light.
struct Shades {
    litehtml::web_color lit;
    litehtml::web_color shaded;
};

Shades shadesOf(const litehtml::web_color& colour)
{
    constexpr double third = 0.33;
    if (std::max({ colour.red, colour.green, colour.blue }) / 255.0 < third) {
        const auto once = brightened(colour, third);
        return { brightened(once, third), once };
    }
    return { brightened(colour, third), brightened(colour, -third) };
}

struct Point {
    double x = 0, y = 0;
};

// Clips to the half of the plane on `inside`'s side of the line through `through` along `direction`.
void clipToHalfPlane(cairo_t* cairo, Point through, Point direction, Point inside, double far)
{
    const double length = std::hypot(direction.x, direction.y);
    const Point d { direction.x / length * far, direction.y / length * far };
    Point n { -d.y, d.x };
    if ((inside.x - through.x) * n.x + (inside.y - through.y) * n.y < 0)
        n = { -n.x, -n.y };
    cairo_move_to(cairo, through.x - d.x, through.y - d.y);
    cairo_line_to(cairo, through.x + d.x, through.y + d.y);
    cairo_line_to(cairo, through.x + d.x + n.x, through.y + d.y + n.y);
    cairo_line_to(cairo, through.x - d.x + n.x, through.y - d.y + n.y);
    cairo_close_path(cairo);
    cairo_clip(cairo);
}

// The part of the border that belongs to a side: between its outer and inner edges, and between
// the lines through its outer and inner corners. Those lines cut whole pixels, so that sides of
// one colour meet without a seam.
void clipToSide(cairo_t* cairo, Side side, const Box& outer, const Box& inner)
{
    const std::array<Point, 4> outerCorners { { { outer.x, outer.y }, { outer.x + outer.width, outer.y },
        { outer.x + outer.width, outer.y + outer.height }, { outer.x, outer.y + outer.height } } };
    const std::array<Point, 4> innerCorners { { { inner.x, inner.y }, { inner.x + inner.width, inner.y },
        { inner.x + inner.width, inner.y + inner.height }, { inner.x, inner.y + inner.height } } };
    // Where a corner has no border on either side, the sides meet at 45 degrees.
    const std::array<Point, 4> squareJoins { { { 1, 1 }, { -1, 1 }, { -1, -1 }, { 1, -1 } } };
    const auto join = [&](int corner) {
        const Point d { innerCorners[corner].x - outerCorners[corner].x,
            innerCorners[corner].y - outerCorners[corner].y };
        return d.x == 0 && d.y == 0 ? squareJoins[corner] : d;
    };
    const int first = static_cast<int>(side);
    const int second = (first + 1) % 4;
    const double far = 4 * (outer.width + outer.height) + 100;
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    clipToHalfPlane(cairo, outerCorners[first], join(first), outerCorners[second], far);
    clipToHalfPlane(cairo, outerCorners[second], join(second), outerCorners[first], far);
    // On a box much wider than tall (or taller than wide) the joins of one side's corners cross
    // beyond the opposite side: each side keeps to its own half of the box.
    const double halfWidth = outer.width / 2, halfHeight = outer.height / 2;
    const double left = side == Side::Right ? outer.x + halfWidth : outer.x - 1;
    const double top = side == Side::Bottom ? outer.y + halfHeight : outer.y - 1;
    const bool across = side == Side::Top || side == Side::Bottom;
    cairo_rectangle(
        cairo, left, top, across ? outer.width + 2 : halfWidth + 1, across ? halfHeight + 1 : outer.height + 2);
    cairo_clip(cairo);
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
    addPath(cairo, outer);
    addPath(cairo, inner);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cairo);
}

double pathLength(cairo_t* cairo)
{
    cairo_path_t* path = cairo_copy_path_flat(cairo);
    double length = 0, startX = 0, startY = 0, x = 0, y = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const auto& header = path->data[i].header;
        const auto& point = path->data[i + 1].point;
        if (header.type == CAIRO_PATH_MOVE_TO) {
            startX = x = point.x;
            startY = y = point.y;
        } else if (header.type == CAIRO_PATH_LINE_TO) {
            length += std::hypot(point.x - x, point.y - y);
            x = point.x;
            y = point.y;
        } else if (header.type == CAIRO_PATH_CLOSE_PATH) {
            length += std::hypot(startX - x, startY - y);
            x = startX;
            y = startY;
        }
    }
    cairo_path_destroy(path);
    return length;
}

// Dots (round, as wide as the border, about their width apart) or dashes (twice the width, the
// width apart) along the current path, spaced so that both ends of its length land on one.
void strokePattern(cairo_t* cairo, litehtml::border_style style, double width, double length)
{
    cairo_set_line_width(cairo, width);
    if (style == litehtml::border_style_dotted) {
        const double steps = std::max(1.0, std::round(length / (2 * width)));
        const std::array<double, 2> pattern { 0, length / steps };
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        cairo_set_dash(cairo, pattern.data(), 2, 0);
    } else {
        const double dash = width < 2 ? 3 : 2 * width;
        const double gap = width < 2 ? 3 : width;
        const double count = std::max(1.0, std::round((length + gap) / (dash + gap)));
        const double spacing = count > 1 ? (length - count * dash) / (count - 1) : 0;
        if (spacing > 0) {
            const std::array<double, 2> pattern { dash, spacing };
            cairo_set_dash(cairo, pattern.data(), 2, 0);
        }
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    }
    cairo_stroke(cairo);
}

// A straight side's dots or dashes along its middle: dots from the middle of one corner to the
// other's, dashes from outer corner to outer corner, so that each corner is covered by its sides'
// first dashes.
void strokeStraightSide(
    cairo_t* cairo, Side side, const litehtml::border& border, const Box& outer, const Widths& widths)
{
    const double w = border.width;
    const bool across = side == Side::Top || side == Side::Bottom;
    const double middle = side == Side::Top ? outer.y + w / 2
        : side == Side::Bottom              ? outer.y + outer.height - w / 2
        : side == Side::Left                ? outer.x + w / 2
                                            : outer.x + outer.width - w / 2;
    const bool dotted = border.style == litehtml::border_style_dotted;
    const double from = (across ? outer.x : outer.y) + (dotted ? (across ? widths.left : widths.top) / 2 : 0);
    const double to = (across ? outer.x + outer.width : outer.y + outer.height)
        - (dotted ? (across ? widths.right : widths.bottom) / 2 : 0);
    if (across) {
        cairo_move_to(cairo, from, middle);
        cairo_line_to(cairo, to, middle);
    } else {
        cairo_move_to(cairo, middle, from);
        cairo_line_to(cairo, middle, to);
    }
    strokePattern(cairo, border.style, w, to - from);
}

bool isRounded(const Radii& r)
{
    return r.topLeftX > 0 || r.topRightX > 0 || r.bottomRightX > 0 || r.bottomLeftX > 0;
}

void drawSide(cairo_t* cairo, Side side, const litehtml::border& border, const Box& outer, const Widths& widths)
{
    const Box inner = inset(outer, widths);
    cairo_save(cairo);
    clipToSide(cairo, side, outer, inner);
    // Groove, ridge, inset and outset shade the top and left sides one way, the others the other.
    const bool lit = side == Side::Top || side == Side::Left;
    const Shades shades = shadesOf(border.color);
    switch (border.style) {
    case litehtml::border_style_dotted:
    case litehtml::border_style_dashed:
        setColour(cairo, border.color);
        if (isRounded(outer.radii)) {
            // Round corners: the pattern follows the whole outline through its middle.
            addPath(cairo, inset(outer, scaled(widths, 0.5)));
            const double length = pathLength(cairo);
            strokePattern(cairo, border.style, border.width, length);
        } else {
            strokeStraightSide(cairo, side, border, outer, widths);
        }
        break;
    case litehtml::border_style_double:
        setColour(cairo, border.color);
        fillBetween(cairo, outer, inset(outer, scaled(widths, 1.0 / 3)));
        fillBetween(cairo, inset(outer, scaled(widths, 2.0 / 3)), inner);
        break;
    case litehtml::border_style_groove:
    case litehtml::border_style_ridge: {
        const bool outerDark = (border.style == litehtml::border_style_groove) == lit;
        const Box middle = inset(outer, scaled(widths, 0.5));
        setColour(cairo, outerDark ? shades.shaded : shades.lit);
        fillBetween(cairo, outer, middle);
        setColour(cairo, outerDark ? shades.lit : shades.shaded);
        fillBetween(cairo, middle, inner);
        break;
    }
    case litehtml::border_style_inset:
    case litehtml::border_style_outset:
        setColour(cairo, (border.style == litehtml::border_style_inset) == lit ? shades.shaded : shades.lit);
        cairo_paint(cairo);
        break;
    default:
        setColour(cairo, border.color);
        cairo_paint(cairo);
        break;
    }
    cairo_restore(cairo);
}

bool sameLook(const litehtml::border& a, const litehtml::border& b)
{
    return a.width == b.width && a.style == b.style && a.color.red == b.color.red && a.color.green == b.color.green
        && a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

}

void WebBoxPainter::addOutline(cairo_t* cairo, const litehtml::position& box, const litehtml::border_radiuses& radii)
{
    addPath(cairo, boxOf(box, radii));
}

void WebBoxPainter::drawBorders(cairo_t* cairo, const litehtml::borders& borders, const litehtml::position& box)
{
    const Box outer = boxOf(box, borders.radius);
    const std::array<std::pair<Side, const litehtml::border*>, 4> sides { { { Side::Top, &borders.top },
        { Side::Right, &borders.right }, { Side::Bottom, &borders.bottom }, { Side::Left, &borders.left } } };
    const auto drawnWidth = [](const litehtml::border& border) { return isDrawn(border) ? double(border.width) : 0.0; };
    const Widths widths { drawnWidth(borders.left), drawnWidth(borders.top), drawnWidth(borders.right),
        drawnWidth(borders.bottom) };
    const bool uniform = std::all_of(sides.begin(), sides.end(),
        [&](const auto& entry) { return isDrawn(*entry.second) && sameLook(*entry.second, borders.top); });
    cairo_save(cairo);
    // One ring for four like solid sides: drawn side by side, their soft diagonal seams would show.
    if (uniform && borders.top.style == litehtml::border_style_solid) {
        setColour(cairo, borders.top.color);
        fillBetween(cairo, outer, inset(outer, widths));
    } else {
        for (const auto& [side, border] : sides) {
            if (isDrawn(*border))
                drawSide(cairo, side, *border, outer, widths);
        }
    }
    cairo_restore(cairo);
}

litehtml::position WebBoxPainter::withinReach(cairo_t* cairo, const litehtml::position& box)
{
    double seenLeft = 0, seenTop = 0, seenRight = 0, seenBottom = 0;
    cairo_clip_extents(cairo, &seenLeft, &seenTop, &seenRight, &seenBottom);
    const auto cut = [](double from, double to, double seenFrom, double seenTo) {
        const double first = std::max(from, std::floor(seenFrom) - reach);
        const double last = std::min(to, std::ceil(seenTo) + reach);
        return std::pair(first, std::max(first, last));
    };
    const auto [left, right] = cut(box.x, double(box.x) + box.width, seenLeft, seenRight);
    const auto [top, bottom] = cut(box.y, double(box.y) + box.height, seenTop, seenBottom);
    return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
        static_cast<int>(bottom - top) };
}

}
