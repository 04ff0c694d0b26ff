/*
 * Wraps a ScheduledCall shared with the calling thread's run loop. The Timer owns the handle, and
 * invalidating or destroying it cancels the call.
 */
#include "Platform/Foundation/Timer.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/ScheduledCall.h"

namespace platform {

std::unique_ptr<Timer> Timer::schedule(double interval, Repeats repeats, std::function<void()> action)
{
    auto length = Clock::duration(interval);
    auto call = std::make_shared<ScheduledCall>(
        std::move(action), length, repeats == Repeats::Yes ? ScheduledCall::Repeats::Yes : ScheduledCall::Repeats::No);
    // First due one interval from now, on the scheduling thread's loop.
    RunLoop::current().schedule(call, Clock::now() + call->interval());
    return std::unique_ptr<Timer>(new Timer(std::move(call)));
}

Timer::Timer(std::shared_ptr<ScheduledCall> call)
    : call_(std::move(call))
{
}

Timer::~Timer()
{
    invalidate();
}

void Timer::invalidate()
{
    call_->cancel();
}

bool Timer::isValid() const
{
    return !call_->isCancelled();
}

void Timer::fire()
{
    // A local owner keeps the call alive while the action runs, since the action may destroy this
    // Timer and call_ with it.
    auto call = call_;
    call->invoke();
    if (!call->repeats())
        call->cancel();
}

double Timer::interval() const
{
    return Clock::seconds(call_->interval());
}

}
