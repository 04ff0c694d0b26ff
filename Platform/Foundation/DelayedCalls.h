#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class ScheduledCall;

// The delayed calls one object makes to itself. The owner cancels them when it no longer wants
// them, and they die with it: destroying this cancels every call not yet made, so a late call
// never reaches a dead owner. Keep one per kind of call that is cancelled on its own.
class DelayedCalls {
public:
    DelayedCalls() = default;
    ~DelayedCalls();
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    // Runs `call` on the current thread's run loop after `seconds` (0: its next turn).
    void after(double seconds, std::function<void()> call);
    // Safe from any thread.
    void cancelAll();

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<ScheduledCall>> calls_;
};

}
