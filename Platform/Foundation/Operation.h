#pragma once

#include <atomic>
#include <functional>

namespace platform {

enum class OperationPriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

// One job for an OperationQueue. Subclasses put the work in main(), which should look at
// isCancelled() where it can stop early.
class Operation {
public:
    Operation() = default;
    // Wraps a function: an Operation whose main() calls it.
    explicit Operation(std::function<void()> work);
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Runs main() unless cancelled before, then counts as finished.
    void start();
    // Safe from any thread; a cancelled job that has not started never runs main().
    void cancel();
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    bool isExecuting() const { return executing_.load(std::memory_order_acquire); }
    bool isFinished() const { return finished_.load(std::memory_order_acquire); }

    OperationPriority queuePriority() const { return priority_.load(std::memory_order_acquire); }
    void setQueuePriority(OperationPriority priority) { priority_.store(priority, std::memory_order_release); }

protected:
    virtual void main();

private:
    std::function<void()> work_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> executing_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<OperationPriority> priority_ = OperationPriority::Normal;
};

}
