#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// The thread that lays out every page and takes apart the pages no longer shown: what a page frees
// goes back to the memory pool the next page is built from. Its jobs run one at a time, in order.
//
// litehtml cannot be stopped inside a step, and the bounds that shape a page first count only the
// shapes known to cost. So a job that has held the thread for `stepBudget` while other work waits
// behind it is left to finish alone: the thread ends once that job does, and a fresh one takes the
// waiting work at once. One thread at a time is left so, since each holds a page's memory until it
// ends; while one is, a job that overruns holds the work behind it until the one left alone ends,
// and is then left in its turn.
class WebLayoutThread {
public:
    using Duration = std::chrono::steady_clock::duration;
    // The pages that fill the layout budget take about a second a step on a quick machine.
    static constexpr Duration defaultStepBudget = std::chrono::seconds(1);

    // Never destroyed: its threads may still wait for work as the process ends.
    static WebLayoutThread& shared();

    // Once the process has begun to exit, litehtml's own statics may be gone: no job runs any
    // more, and a page that is left over is never taken apart.
    static bool processExiting() { return exiting_; }

    // Starts the thread unless it runs already; false when the system gives none, so that no job
    // is posted to wait for a thread that never comes.
    [[nodiscard]] bool start();

    // Holds what must outlive the process's exit rather than be taken apart after litehtml's
    // statics: held here, it stays reachable, so the leak checker does not count it.
    void keepUntilExit(std::shared_ptr<void> kept);

    enum class Turn { Last, First };
    void post(std::function<void()> job, Turn turn = Turn::Last);

    // How long a job may hold the thread while others wait (tests make it nothing).
    void setStepBudget(Duration budget);
    // Threads that run a job left to finish alone.
    int strays() const;

private:
    WebLayoutThread();

    // Starts a thread that runs jobs while it is the current one; with the lock held.
    bool startWorker();
    void work(unsigned long generation);
    // Empty once this worker is no longer the current one.
    std::optional<std::function<void()>> next(unsigned long generation);
    void finished(unsigned long generation);
    void watch();
    // Whether the job running now has overrun its budget with work waiting behind it.
    bool overran(std::chrono::steady_clock::time_point now) const;

    mutable std::mutex mutex_;
    // Wakes the workers, and the watch.
    std::condition_variable changed_;
    std::condition_variable watched_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::shared_ptr<void>> keptUntilExit_;
    bool started_ = false;
    // The current worker's; a worker whose generation has passed ends after its job.
    unsigned long generation_ = 0;
    // When the current worker took the job it runs, and which job that is.
    std::optional<std::chrono::steady_clock::time_point> busySince_;
    unsigned long long jobNumber_ = 0;
    int strays_ = 0;
    Duration stepBudget_ = defaultStepBudget;
    static inline std::atomic<bool> exiting_ = false;
};

}
