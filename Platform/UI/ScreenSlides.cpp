#include "Platform/UI/ScreenSlides.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animator.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/DisplayLink.h"

#include <algorithm>

namespace platform {

namespace {

ScreenSlides* instance = nullptr;

}

ScreenSlides& ScreenSlides::shared()
{
    if (!instance)
        instance = new ScreenSlides();
    return *instance;
}

void ScreenSlides::reset()
{
    delete instance;
    instance = nullptr;
}

void ScreenSlides::run(double duration, const std::function<void()>& moves, Ended ended)
{
    finish();
    const auto id = ++nextID_;
    running_ = Running { id, Clock::now() + Clock::duration(duration), std::move(ended) };
    Application::shared().beginIgnoringInteractionEvents();
    auto& animator = Animator::shared();
    animator.begin("slide");
    animator.setDuration(duration);
    animator.setCurve(AnimationCurve::EaseInOut);
    // Another animation of the same views cuts this one short: the change ends with it.
    animator.setOnStop([id](bool) { ScreenSlides::shared().end(id, true); });
    moves();
    animator.commit();
}

void ScreenSlides::finish()
{
    if (running_)
        end(running_->id, false);
}

void ScreenSlides::end(std::uint64_t id, bool stopped)
{
    if (!running_ || running_->id != id)
        return;
    // Taken out first: the calls may start the next change.
    auto ended = std::move(running_->ended);
    running_.reset();
    Application::shared().endIgnoringInteractionEvents();
    ended(stopped);
}

void ScreenSlides::runUntilEnded()
{
    // A screen may start the next change as the last one ends.
    while (running_) {
        const auto id = running_->id;
        const double left = Clock::seconds(running_->end - Clock::now());
        // Past the end by a refresh or two, so that the display has shown where the views stopped:
        // what comes next (a bar's transition) starts from that picture.
        RunLoop::main().runFor(std::max(left, 0.0) + 2 * DisplayLink::refreshInterval);
        // The views have stopped by now, even when their animation's report was dropped.
        end(id, true);
    }
}

}
