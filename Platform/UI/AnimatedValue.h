#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

#include <optional>
#include <variant>

namespace platform {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// The view properties that move over time inside an animation; the frame moves as centre and
// bounds.
enum class AnimatedProperty { Center, Bounds, Transform, Alpha, BackgroundColor };

// One property's value; a missing background colour is std::nullopt.
using AnimatedValue = std::variant<Point, Rect, AffineTransform, double, std::optional<Color>>;

// How far along the curve the animation is at `time`, both from 0 to 1.
double curveProgress(AnimationCurve curve, double time);

// The value `progress` of the way from `from` to `to` (of the same kind). Transforms move through
// their rotation, scale and shear, so a quarter turn stays a turn and does not shrink through the
// middle; a colour fades in from or out to its own clear form when one end has none.
AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double progress);

}
