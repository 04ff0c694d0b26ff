#include "Platform/UI/Animation.h"

#include "Platform/Foundation/RunLoop.h"

#include <vector>

namespace platform {

namespace {

struct OpenAnimation {
    std::string id;
    double duration = 0.2;
    double delay = 0.0;
    Animation::DidStop didStop;
};

// Animations are set up and committed on the main thread, like every other change to views.
std::vector<OpenAnimation> openAnimations;

}

void Animation::beginAnimations(std::string animationID)
{
    openAnimations.push_back({ std::move(animationID), 0.2, 0.0, {} });
}

void Animation::setAnimationDuration(double seconds)
{
    if (!openAnimations.empty())
        openAnimations.back().duration = seconds;
}

void Animation::setAnimationDelay(double seconds)
{
    if (!openAnimations.empty())
        openAnimations.back().delay = seconds;
}

void Animation::setAnimationCurve(AnimationCurve)
{
    // End values are shown at once, so the curve changes nothing anyone can see.
}

void Animation::setAnimationDidStop(DidStop didStop)
{
    if (!openAnimations.empty())
        openAnimations.back().didStop = std::move(didStop);
}

void Animation::commitAnimations()
{
    if (openAnimations.empty())
        return;
    auto animation = std::move(openAnimations.back());
    openAnimations.pop_back();
    finishAfter(animation.delay + animation.duration, [animation] {
        if (animation.didStop)
            animation.didStop(animation.id, true);
    });
}

void Animation::animate(
    double duration, double delay, const std::function<void()>& changes, std::function<void(bool finished)> completion)
{
    if (changes)
        changes();
    finishAfter(delay + duration, [completion = std::move(completion)] {
        if (completion)
            completion(true);
    });
}

void Animation::finishAfter(double seconds, std::function<void()> report)
{
    RunLoop::current().postAfter(seconds, std::move(report));
}

}
