#pragma once

#include <functional>
#include <string>

namespace platform {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// View animations. Properties changed inside an animation take their end values at once (the
// compositor shows where a view is going, not the frames between); what the animation reports
// at its end comes on the current run loop after its delay and duration, so a test with a
// virtual clock sees it without waiting.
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

    // The block form: runs `changes` at once and `completion` (finished = true) at the end.
    static void animate(double duration, double delay, const std::function<void()>& changes,
        std::function<void(bool finished)> completion = {});

private:
    static void finishAfter(double seconds, std::function<void()> report);
};

}
