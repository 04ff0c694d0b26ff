/*
 * Turns linear time into eased progress along cubic Bézier timing curves, and blends two values of
 * one kind by that progress. Points, rects and numbers are mixed field by field. Transforms are
 * split into rotation, scale, shear and translation, mixed, then rebuilt. Optional colours are
 * mixed channel by channel. Progress is not clamped in interpolate, so values outside 0 to 1
 * extrapolate.
 */
#include "Platform/UI/AnimatedValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

struct Bezier {
    double x1, y1, x2, y2;
};

// The handset's standard timing curves as cubic Béziers from (0, 0) to (1, 1).
Bezier bezierFor(AnimationCurve curve)
{
    switch (curve) {
    case AnimationCurve::EaseInOut:
        return { 0.42, 0.0, 0.58, 1.0 };
    case AnimationCurve::EaseIn:
        return { 0.42, 0.0, 1.0, 1.0 };
    case AnimationCurve::EaseOut:
        return { 0.0, 0.0, 0.58, 1.0 };
    case AnimationCurve::Linear:
        break;
    }
    return { 0.0, 0.0, 1.0, 1.0 };
}

double cubic(double p1, double p2, double t)
{
    const double u = 1.0 - t;
    // One coordinate of a cubic Bézier whose end points are 0 and 1, given its two control values.
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// The curve's x is monotonic in t, so halving finds the t of a given time to well below a pixel.
double solveForT(const Bezier& curve, double x)
{
    double low = 0.0;
    double high = 1.0;
    // Forty halvings narrow t to within about 1e-12.
    for (int step = 0; step < 40; ++step) {
        const double middle = (low + high) / 2;
        if (cubic(curve.x1, curve.x2, middle) < x)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

double mix(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

// A transform as rotation after an upper-triangular scale and shear, plus its translation.
struct Decomposed {
    double angle, scaleX, scaleY, shear, tx, ty;
};

Decomposed decompose(const AffineTransform& t)
{
    // The first column's length is the x scale and its direction is the angle. The second column,
    // turned back by that angle, gives the shear and the y scale. A 90-degree rotation (0, 1, -1,
    // 0) gives angle pi/2, both scales 1 and shear 0.
    const double scaleX = std::hypot(t.a, t.b);
    const double angle = std::atan2(t.b, t.a);
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return { angle, scaleX, -t.c * sine + t.d * cosine, t.c * cosine + t.d * sine, t.tx, t.ty };
}

AffineTransform recompose(const Decomposed& d)
{
    const double cosine = std::cos(d.angle);
    const double sine = std::sin(d.angle);
    return { d.scaleX * cosine, d.scaleX * sine, d.shear * cosine - d.scaleY * sine, d.shear * sine + d.scaleY * cosine,
        d.tx, d.ty };
}

AffineTransform mixTransforms(const AffineTransform& from, const AffineTransform& to, double progress)
{
    const Decomposed a = decompose(from);
    const Decomposed b = decompose(to);
    double turn = b.angle - a.angle;
    // The short way round, as a person turning the picture would.
    if (turn > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    else if (turn < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    return recompose({ a.angle + turn * progress, mix(a.scaleX, b.scaleX, progress), mix(a.scaleY, b.scaleY, progress),
        mix(a.shear, b.shear, progress), mix(a.tx, b.tx, progress), mix(a.ty, b.ty, progress) });
}

std::optional<Color> mixColors(const std::optional<Color>& from, const std::optional<Color>& to, double progress)
{
    // Two absent colours stay absent.
    if (!from && !to)
        return std::nullopt;
    const Color start = from.value_or(Color { to->red, to->green, to->blue, 0.0 });
    const Color end = to.value_or(Color { from->red, from->green, from->blue, 0.0 });
    return Color { mix(start.red, end.red, progress), mix(start.green, end.green, progress),
        mix(start.blue, end.blue, progress), mix(start.alpha, end.alpha, progress) };
}

}

double curveProgress(AnimationCurve curve, double time)
{
    time = std::clamp(time, 0.0, 1.0);
    const Bezier bezier = bezierFor(curve);
    // Linear returns the clamped time itself, skipping the search.
    if (curve == AnimationCurve::Linear)
        return time;
    // For EaseInOut at time 0.5 the symmetric curve gives t = 0.5, and 0.375 + 0.125 = 0.5.
    return cubic(bezier.y1, bezier.y2, solveForT(bezier, time));
}

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double progress)
{
    // Values of different kinds are not blended; the result jumps to the target.
    if (from.index() != to.index())
        return to;
    if (const auto* start = std::get_if<Point>(&from)) {
        const auto& end = std::get<Point>(to);
        return Point { mix(start->x, end.x, progress), mix(start->y, end.y, progress) };
    }
    if (const auto* start = std::get_if<Rect>(&from)) {
        const auto& end = std::get<Rect>(to);
        return Rect { mix(start->origin.x, end.origin.x, progress), mix(start->origin.y, end.origin.y, progress),
            mix(start->size.width, end.size.width, progress), mix(start->size.height, end.size.height, progress) };
    }
    if (const auto* start = std::get_if<AffineTransform>(&from))
        return mixTransforms(*start, std::get<AffineTransform>(to), progress);
    if (const auto* start = std::get_if<double>(&from))
        return mix(*start, std::get<double>(to), progress);
    return mixColors(std::get<std::optional<Color>>(from), std::get<std::optional<Color>>(to), progress);
}

}
