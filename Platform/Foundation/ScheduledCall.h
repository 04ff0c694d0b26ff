#pragma once

#include "Platform/Foundation/Clock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// One call a run loop makes at a time point, once or again every `interval`: what Timer and
// DelayedCalls hand to RunLoop::schedule. Cancelling drops the action at once, so what it
// captured is released then and not when its time comes.
class ScheduledCall {
public:
    enum class Repeats { No, Yes };

    ScheduledCall(std::function<void()> action, Clock::Duration interval, Repeats repeats);

    // Safe from any thread; it does not wait for a run already under way on the loop's thread,
    // which could be waiting on the cancelling thread.
    void cancel();
    bool isCancelled() const;

    // Runs the action unless cancelled; the action stays alive while it runs even if it cancels
    // its own call.
    void invoke();

    Clock::Duration interval() const { return interval_; }
    bool repeats() const { return repeats_ == Repeats::Yes; }

private:
    const Clock::Duration interval_;
    const Repeats repeats_;
    mutable std::mutex mutex_;
    std::shared_ptr<std::function<void()>> action_;
    std::atomic<bool> cancelled_ = false;
};

}
