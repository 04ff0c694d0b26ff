#pragma once

#include "Platform/UI/AnimatedValue.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class View;

// A layer transition: how the view's new look replaces the one last shown.
struct Transition {
    enum class Type { Fade, MoveIn, Push, Reveal };
    // The side the new look comes from.
    enum class Subtype { FromRight, FromLeft, FromTop, FromBottom };

    Type type = Type::Fade;
    Subtype subtype = Subtype::FromLeft;
    double duration = 0.25;
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

// View animations. Inside an animation each changed frame, centre, bounds, transform, alpha and
// background colour keeps its new model value at once (code that reads it afterwards sees it),
// while what the compositor draws moves there over the duration, after the delay, along the
// curve, on the run loop's clock (see Animator). The end is reported on the main run loop, once:
// finished = false when a later animation of the same property or a removal cut it short.
class Animation {
public:
    using DidStop = std::function<void(const std::string& animationID, bool finished)>;

    // The handset's begin/commit form; calls between them set up the innermost open animation.
    static void beginAnimations(std::string animationID);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationDidStop(DidStop didStop);
    static void commitAnimations();

    // The block form: `changes` animate with an ease-in-out curve, and `completion` is told at
    // the end whether they finished.
    static void animate(double duration, double delay, const std::function<void()>& changes,
        std::function<void(bool finished)> completion = {});

    // Cuts the view's animations short, as the handset does when it leaves the view tree.
    static void removeAllAnimations(const View& view);

    // Runs a transition over the view: its picture as the display last showed it stays while
    // its look as changed in this turn moves, fades or is uncovered in over it.
    static void addTransition(View& view, const Transition& transition);

    // A layer animation of one property through `values` (of the property's kind), spaced evenly
    // over the duration, the whole run along the curve. The model value is left as it is and
    // shows again at the end. It cuts short any animation of the property and is cut short in
    // turn; `completion` is told once whether it finished.
    static void addKeyframes(View& view, AnimatedProperty property, std::vector<AnimatedValue> values, double duration,
        AnimationCurve curve = AnimationCurve::Linear, std::function<void(bool finished)> completion = {});
};

}
