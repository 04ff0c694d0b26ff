#pragma once

#include <functional>
#include <memory>

namespace platform {

class ScheduledCall;

// A one-shot or repeating timer on the run loop of the thread that scheduled it, where it fires.
// It stops when invalidated or destroyed, so its owner's destructor ends it.
class Timer {
public:
    enum class Repeats { No, Yes };

    // Fires first after `interval` seconds; a repeating timer then every `interval` (at least
    // 0.1 ms), keeping its beat: beats missed while the loop was busy give one late fire.
    static std::unique_ptr<Timer> schedule(double interval, Repeats repeats, std::function<void()> action);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Safe from any thread. The action may destroy or invalidate its own timer.
    void invalidate();
    bool isValid() const;
    // Runs the action now, on the calling thread, without changing the schedule; a one-shot timer
    // is then spent.
    void fire();

    double interval() const;

private:
    explicit Timer(std::shared_ptr<ScheduledCall> call);

    std::shared_ptr<ScheduledCall> call_;
};

}
