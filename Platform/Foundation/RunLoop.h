#pragma once

#include "Platform/Foundation/Clock.h"

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace asio {
class io_context;
}

namespace platform {

class ScheduledCall;

// The event loop of one thread: posted calls, timers, delayed calls and the sockets of that
// thread all run on it, one at a time, while the thread turns it with runFor or runUntil.
//
// Every thread has one, made on first use; RunLoop::main() is the main thread's (see
// Thread::isMainThread). A loop ends when its thread ends: calls posted to it afterwards are
// dropped, never run and never waited on. To post to another thread's loop later, keep its
// handle(); a plain reference is only good while that thread lives (the main loop's always is).
//
// Time is read from Clock, so a test with a VirtualClock runs long timers without sleeping.
class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    static RunLoop& current();
    static RunLoop& main();

    std::shared_ptr<RunLoop> handle() { return shared_from_this(); }

    // Calls run in the order they were posted (from one thread), on this loop's thread. Safe from
    // any thread.
    void post(std::function<void()> call);
    // After `seconds` of Clock time; 0 means the next turn of the loop. Safe from any thread. A
    // call that its target may outlive belongs in that target's DelayedCalls.
    void postAfter(double seconds, std::function<void()> call);

    // Runs `call` on this loop's thread and waits until it has run; on that thread itself it runs
    // at once. Answers false, without waiting, when the loop has ended (or ends before the call
    // ran) and the call was dropped.
    bool performAndWait(std::function<void()> call);

    // Turns the loop for `seconds`, running what comes due, and blocks for the whole time even
    // with nothing to do (see Clock for virtual time). A running call may turn the loop again.
    void runFor(double seconds);
    // Turns the loop until `predicate` holds or `timeout` real seconds pass; answers whether it
    // holds. The predicate is checked before the first turn, after each and every few
    // milliseconds, so it may read what other threads change.
    bool runUntil(const std::function<bool()>& predicate, double timeout);
    // Makes the innermost runFor or runUntil under way return after its current call. Safe from
    // any thread; does nothing when the loop is not turning.
    void stop();

    bool isCurrent() const;
    bool hasEnded() const;

    // The one way past this façade, for sockets: every Asio object made on this context has its
    // handlers run by this loop. Whoever keeps such an object keeps handle() too, so that the
    // context outlives it.
    asio::io_context& context();

    // Schedules a call for Timer and DelayedCalls. Safe from any thread.
    void schedule(std::shared_ptr<ScheduledCall> call, Clock::TimePoint at);

    // Wakes loops of other threads that wait for the virtual clock to move (see Clock).
    static void wakeLoopsWaitingOnTime();

    // Gives the main thread a fresh loop; the old one ends with whatever it still had to do. Tests
    // call it between cases so that nothing one left behind reaches the next.
    static void resetMain();

    explicit RunLoop(pid_t thread);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    friend class RunLoopEnder;
    struct Waiter;
    using Key = std::pair<Clock::TimePoint, unsigned long long>;

    void end();
    void wake();
    void runSteps(Clock::TimePoint end, Clock::TimePoint realEnd);
    bool runStepsUntil(const std::function<bool()>& predicate, Clock::TimePoint realEnd);
    bool runReadyHandler(int& streak);
    bool waitForWork(Clock::TimePoint end, Clock::TimePoint realEnd);
    void runVirtualStep(Clock::TimePoint end);
    bool runReady();
    int runDueCalls();
    void reschedule(const std::shared_ptr<ScheduledCall>& call, Clock::TimePoint previous);
    Clock::TimePoint nextDeadline(Clock::TimePoint otherwise);
    void noteEarliest();
    bool consumeStop();

    const pid_t thread_;
    std::unique_ptr<asio::io_context> context_;
    std::shared_ptr<void> keepAlive_;
    std::mutex mutex_;
    std::multimap<Key, std::shared_ptr<ScheduledCall>> scheduled_;
    // The first time in scheduled_, readable without the lock, so that a turn with nothing due
    // takes no lock.
    std::atomic<Clock::Duration::rep> earliest_ = Clock::TimePoint::max().time_since_epoch().count();
    unsigned long long nextSequence_ = 0;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    // Written under mutex_, so that whoever holds it sees the end and the lists agree.
    std::atomic<bool> ended_ = false;
    std::atomic<int> depth_ = 0;
    std::atomic<bool> stopRequested_ = false;
    std::atomic<bool> waitingOnTime_ = false;
};

enum class WaitUntilDone { No, Yes };

// Runs `call` on the main thread's loop: queued without waiting, or waited for (at once when
// already on the main thread). A call to a main loop that has ended is dropped.
void performOnMainThread(std::function<void()> call, WaitUntilDone wait = WaitUntilDone::No);

}
