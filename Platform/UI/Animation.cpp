/*
 * A static front for Animator::shared(). Each call forwards to the one animator, so the
 * begin/commit form and the block form share one stack of open animations and one set of running
 * ones.
 */
#include "Platform/UI/Animation.h"

#include "Platform/UI/Animator.h"

namespace platform {

void Animation::beginAnimations(std::string animationID)
{
    Animator::shared().begin(std::move(animationID));
}

void Animation::setAnimationDuration(double seconds)
{
    Animator::shared().setDuration(seconds);
}

void Animation::setAnimationDelay(double seconds)
{
    Animator::shared().setDelay(seconds);
}

void Animation::setAnimationCurve(AnimationCurve curve)
{
    Animator::shared().setCurve(curve);
}

void Animation::setAnimationDidStop(DidStop didStop)
{
    auto& animator = Animator::shared();
    // A null callback, or a call made outside any animation, does nothing. Otherwise it replaces
    // the innermost animation's stop report and captures that animation's name now, so didStop
    // receives the ID given at begin.
    if (!didStop || !animator.isOpen())
        return;
    animator.setOnStop(
        [didStop = std::move(didStop), id = animator.openName()](bool finished) { didStop(id, finished); });
}

void Animation::commitAnimations()
{
    Animator::shared().commit();
}

void Animation::animate(
    double duration, double delay, const std::function<void()>& changes, std::function<void(bool finished)> completion)
{
    auto& animator = Animator::shared();
    // Opens an unnamed group that keeps the default ease-in-out curve. With no changes, the commit
    // still reports, after delay plus duration.
    animator.begin({});
    animator.setDuration(duration);
    animator.setDelay(delay);
    animator.setOnStop(std::move(completion));
    if (changes)
        changes();
    animator.commit();
}

void Animation::removeAllAnimations(const View& view)
{
    Animator::shared().removeAnimations(view);
}

void Animation::addTransition(View& view, const Transition& transition)
{
    Animator::shared().addTransition(view, transition);
}

void Animation::addKeyframes(View& view, AnimatedProperty property, std::vector<AnimatedValue> values, double duration,
    AnimationCurve curve, std::function<void(bool finished)> completion)
{
    Animator::shared().addKeyframes(view, property, std::move(values), duration, curve, std::move(completion));
}

}
