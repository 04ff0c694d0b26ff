/*
 * Keeps weak handles to the one-shot calls an owner schedules on its thread's run loop. cancelAll
 * and the destructor can then cancel every call still pending without extending any call's life.
 */
#include "Platform/Foundation/DelayedCalls.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/ScheduledCall.h"

#include <algorithm>

namespace platform {

namespace {

bool isSpent(const std::weak_ptr<ScheduledCall>& weak)
{
    auto call = weak.lock();
    return !call || call->isCancelled();
}

}

DelayedCalls::~DelayedCalls()
{
    cancelAll();
}

void DelayedCalls::after(double seconds, std::function<void()> call)
{
    auto scheduled = std::make_shared<ScheduledCall>(
        std::move(call), Clock::Duration::zero(), ScheduledCall::Repeats::No);
    {
        std::lock_guard lock(mutex_);
        // Drops handles whose call has expired or been cancelled, so the list does not grow with
        // every call made.
        std::erase_if(calls_, isSpent);
        calls_.push_back(scheduled);
    }
    RunLoop::current().schedule(scheduled, Clock::now() + Clock::duration(seconds));
}

void DelayedCalls::cancelAll()
{
    std::vector<std::weak_ptr<ScheduledCall>> calls;
    {
        std::lock_guard lock(mutex_);
        // The list is swapped out under the lock and the calls are cancelled outside it, so the
        // mutex is never held while calling into ScheduledCall.
        calls.swap(calls_);
    }
    for (auto& weak : calls) {
        if (auto call = weak.lock())
            call->cancel();
    }
}

}
