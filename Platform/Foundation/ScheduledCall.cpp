/*
 * Keeps the action behind a mutex-guarded shared pointer: cancel clears it, and invoke copies it
 * under the lock and runs the copy outside, so neither holds the lock for longer than that copy.
 */
#include "Platform/Foundation/ScheduledCall.h"

#include <algorithm>

namespace platform {

namespace {

// A repeating call with no interval would keep its loop from ever waiting.
constexpr Clock::Duration shortestInterval = std::chrono::microseconds(100);

}

// Only a repeating call is raised to the floor, so an interval of zero becomes 100 microseconds,
// while a one-off keeps zero.
ScheduledCall::ScheduledCall(std::function<void()> action, Clock::Duration interval, Repeats repeats)
    : interval_(repeats == Repeats::Yes ? std::max(interval, shortestInterval) : interval)
    , repeats_(repeats)
    , action_(std::make_shared<std::function<void()>>(std::move(action)))
{
}

void ScheduledCall::cancel()
{
    std::shared_ptr<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        cancelled_.store(true, std::memory_order_release);
        dropped = std::move(action_);
    }
}

bool ScheduledCall::isCancelled() const
{
    return cancelled_.load(std::memory_order_acquire);
}

void ScheduledCall::invoke()
{
    std::shared_ptr<std::function<void()>> action;
    {
        std::lock_guard lock(mutex_);
        action = action_;
    }
    if (action && *action)
        (*action)();
}

}
