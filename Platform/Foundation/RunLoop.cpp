#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/ScheduledCall.h"
#include "Platform/Foundation/Thread.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <algorithm>
#include <cassert>
#include <condition_variable>

namespace platform {

namespace {

using RealClock = std::chrono::steady_clock;

// Other threads change what a predicate reads without posting anything, so it is looked at
// again at least this often.
constexpr auto predicateInterval = std::chrono::milliseconds(10);

struct Registry {
    std::mutex mutex;
    std::shared_ptr<RunLoop> main;
    std::vector<std::weak_ptr<RunLoop>> loops;
    // Main loops replaced by resetMain: sockets made on their contexts may still be around.
    std::vector<std::shared_ptr<RunLoop>> retired;
};

// Never destroyed: detached threads may still post while the process exits.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

void remember(Registry& registry, const std::shared_ptr<RunLoop>& loop)
{
    std::erase_if(registry.loops, [](const auto& known) { return known.expired(); });
    registry.loops.push_back(loop);
}

}

// Ends the loop of a thread other than the main one when that thread ends.
class RunLoopEnder {
public:
    ~RunLoopEnder()
    {
        if (loop)
            loop->end();
    }
    std::shared_ptr<RunLoop> loop;
};

namespace {

thread_local RunLoopEnder threadLoop;

class Depth {
public:
    Depth(std::atomic<int>& depth, std::atomic<bool>& stopRequested)
        : depth_(depth)
        , stopRequested_(stopRequested)
    {
        ++depth_;
    }
    ~Depth()
    {
        if (--depth_ == 0)
            stopRequested_ = false;
    }

private:
    std::atomic<int>& depth_;
    std::atomic<bool>& stopRequested_;
};

}

struct RunLoop::Waiter {
    enum class State { Pending, Done, Dropped };

    void finish(State outcome)
    {
        {
            std::lock_guard lock(mutex);
            if (state != State::Pending)
                return;
            state = outcome;
        }
        finished.notify_all();
    }

    std::mutex mutex;
    std::condition_variable finished;
    State state = State::Pending;
};

RunLoop& RunLoop::current()
{
    if (Thread::isMainThread())
        return main();
    if (!threadLoop.loop) {
        threadLoop.loop = std::make_shared<RunLoop>(Thread::currentId());
        auto& known = registry();
        std::lock_guard lock(known.mutex);
        remember(known, threadLoop.loop);
    }
    return *threadLoop.loop;
}

RunLoop& RunLoop::main()
{
    auto& known = registry();
    std::lock_guard lock(known.mutex);
    if (!known.main || known.main->thread_ != Thread::mainThreadId()) {
        if (known.main)
            known.retired.push_back(known.main);
        known.main = std::make_shared<RunLoop>(Thread::mainThreadId());
        remember(known, known.main);
    }
    return *known.main;
}

void RunLoop::resetMain()
{
    std::shared_ptr<RunLoop> old;
    {
        auto& known = registry();
        std::lock_guard lock(known.mutex);
        old = std::exchange(known.main, nullptr);
        if (old)
            known.retired.push_back(old);
    }
    if (old)
        old->end();
}

RunLoop::RunLoop(pid_t thread)
    : thread_(thread)
    , context_(std::make_unique<asio::io_context>())
    , keepAlive_(std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(context_->get_executor()))
{
}

RunLoop::~RunLoop()
{
    // Handlers still queued are destroyed here; whatever they own may post to this loop as it
    // goes, so the rest of the loop has to be intact until they are gone.
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    keepAlive_.reset();
    context_.reset();
}

void RunLoop::post(std::function<void()> call)
{
    // No lock: a call that races the end is queued and dropped with the loop all the same.
    if (!ended_)
        asio::post(*context_, std::move(call));
}

void RunLoop::postAfter(double seconds, std::function<void()> call)
{
    schedule(std::make_shared<ScheduledCall>(std::move(call), Clock::Duration::zero(), ScheduledCall::Repeats::No),
        Clock::now() + Clock::duration(seconds));
}

void RunLoop::schedule(std::shared_ptr<ScheduledCall> call, Clock::TimePoint at)
{
    {
        std::lock_guard lock(mutex_);
        if (!ended_) {
            scheduled_.emplace(Key(at, nextSequence_++), std::move(call));
            noteEarliest();
            call = nullptr;
        }
    }
    if (call) {
        call->cancel();
        return;
    }
    if (!isCurrent())
        wake();
}

bool RunLoop::performAndWait(std::function<void()> call)
{
    if (isCurrent()) {
        call();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(mutex_);
        if (ended_)
            return false;
        waiters_.push_back(waiter);
    }
    asio::post(*context_, [waiter, call = std::move(call)] {
        call();
        waiter->finish(Waiter::State::Done);
    });
    {
        std::unique_lock lock(waiter->mutex);
        waiter->finished.wait(lock, [&] { return waiter->state != Waiter::State::Pending; });
    }
    std::lock_guard lock(mutex_);
    std::erase(waiters_, waiter);
    return waiter->state == Waiter::State::Done;
}

void RunLoop::runFor(double seconds)
{
    assert(isCurrent() && "a run loop is turned only by its own thread");
    Depth depth(depth_, stopRequested_);
    auto length = Clock::duration(seconds);
    if (seconds <= 0) {
        runDueCalls();
        context_->poll();
    } else if (Clock::isVirtual() && Thread::isMainThread()) {
        runVirtualStep(Clock::now() + length);
    } else {
        runSteps(Clock::now() + length, RealClock::now() + length);
    }
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeout)
{
    assert(isCurrent() && "a run loop is turned only by its own thread");
    Depth depth(depth_, stopRequested_);
    return runStepsUntil(predicate, RealClock::now() + Clock::duration(timeout));
}

void RunLoop::stop()
{
    if (depth_ == 0)
        return;
    stopRequested_ = true;
    wake();
}

bool RunLoop::isCurrent() const
{
    return Thread::currentId() == thread_;
}

bool RunLoop::hasEnded() const
{
    return ended_;
}

asio::io_context& RunLoop::context()
{
    return *context_;
}

void RunLoop::wakeLoopsWaitingOnTime()
{
    auto& known = registry();
    std::lock_guard lock(known.mutex);
    for (auto& weak : known.loops) {
        if (auto loop = weak.lock(); loop && loop->waitingOnTime_.exchange(false))
            loop->wake();
    }
}

void RunLoop::end()
{
    std::vector<std::shared_ptr<Waiter>> waiters;
    std::multimap<Key, std::shared_ptr<ScheduledCall>> scheduled;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        waiters.swap(waiters_);
        scheduled.swap(scheduled_);
        noteEarliest();
    }
    for (auto& waiter : waiters)
        waiter->finish(Waiter::State::Dropped);
    for (auto& [key, call] : scheduled)
        call->cancel();
}

void RunLoop::wake()
{
    asio::post(*context_, [] {});
}

void RunLoop::runSteps(Clock::TimePoint end, Clock::TimePoint realEnd)
{
    int streak = 0;
    for (;;) {
        runDueCalls();
        if (consumeStop())
            return;
        if (runReadyHandler(streak))
            continue;
        if (!waitForWork(end, realEnd) || consumeStop())
            return;
    }
}

bool RunLoop::runStepsUntil(const std::function<bool()>& predicate, Clock::TimePoint realEnd)
{
    int streak = 0;
    for (;;) {
        if (predicate())
            return true;
        runDueCalls();
        if (consumeStop() || predicate())
            return predicate();
        if (runReadyHandler(streak))
            continue;
        if (RealClock::now() >= realEnd)
            return predicate();
        waitForWork(Clock::TimePoint::max(), std::min(realEnd, RealClock::now() + predicateInterval));
        if (consumeStop())
            return predicate();
    }
}

// Runs a handler that is ready, if any, without working out deadlines; after a long streak of
// them it answers false once, so that the caller looks at the clocks again.
bool RunLoop::runReadyHandler(int& streak)
{
    constexpr int longestStreak = 64;
    if (streak < longestStreak && context_->poll_one()) {
        ++streak;
        return true;
    }
    streak = 0;
    return false;
}

// Waits for one handler to run, a call to fall due, or the end (by either clock), whichever
// comes first; answers false when the end had come already.
bool RunLoop::waitForWork(Clock::TimePoint end, Clock::TimePoint realEnd)
{
    auto wakeAt = realEnd;
    // Flag first, look second: a move of the virtual time in between still wakes the wait.
    if (Clock::isVirtual())
        waitingOnTime_ = true;
    else
        wakeAt = std::min(wakeAt, nextDeadline(wakeAt));
    bool ended = Clock::now() >= end || RealClock::now() >= realEnd;
    if (!ended && nextDeadline(Clock::TimePoint::max()) > Clock::now())
        context_->run_one_until(wakeAt);
    waitingOnTime_ = false;
    return !ended;
}

void RunLoop::runVirtualStep(Clock::TimePoint end)
{
    for (;;) {
        runReady();
        if (consumeStop())
            return;
        auto next = nextDeadline(Clock::TimePoint::max());
        if (next > end) {
            Clock::advanceTo(end);
            return;
        }
        Clock::advanceTo(next);
    }
}

bool RunLoop::runReady()
{
    bool any = false;
    for (;;) {
        bool ran = runDueCalls() > 0;
        while (!stopRequested_ && context_->poll_one())
            ran = true;
        if (!ran || stopRequested_)
            return any;
        any = true;
    }
}

// Runs the calls due now that were scheduled before this turn began: one scheduled meanwhile
// for "now" waits for the next turn, and so does a repeating call that fell behind.
int RunLoop::runDueCalls()
{
    auto earliest = earliest_.load(std::memory_order_acquire);
    if (earliest == Clock::TimePoint::max().time_since_epoch().count())
        return 0;
    auto now = Clock::now();
    if (earliest > now.time_since_epoch().count())
        return 0;
    unsigned long long limit;
    {
        std::lock_guard lock(mutex_);
        limit = nextSequence_;
    }
    int count = 0;
    while (!stopRequested_) {
        std::shared_ptr<ScheduledCall> call;
        Clock::TimePoint at;
        {
            std::lock_guard lock(mutex_);
            auto last = scheduled_.upper_bound(Key(now, ~0ull));
            auto due = std::find_if(
                scheduled_.begin(), last, [&](const auto& entry) { return entry.first.second < limit; });
            if (due == last)
                return count;
            at = due->first.first;
            call = std::move(due->second);
            scheduled_.erase(due);
            noteEarliest();
        }
        if (call->isCancelled())
            continue;
        call->invoke();
        ++count;
        if (call->repeats())
            reschedule(call, at);
        else
            call->cancel();
    }
    return count;
}

// The next time is the first on the call's own beat that lies ahead, so a repeating call that
// missed beats fires once for them, not once for each.
void RunLoop::reschedule(const std::shared_ptr<ScheduledCall>& call, Clock::TimePoint previous)
{
    if (call->isCancelled())
        return;
    auto interval = call->interval();
    auto now = Clock::now();
    auto next = previous + interval;
    if (next <= now)
        next = previous + ((now - previous) / interval + 1) * interval;
    std::lock_guard lock(mutex_);
    if (!ended_) {
        scheduled_.emplace(Key(next, nextSequence_++), call);
        noteEarliest();
    }
}

Clock::TimePoint RunLoop::nextDeadline(Clock::TimePoint otherwise)
{
    std::lock_guard lock(mutex_);
    while (!scheduled_.empty() && scheduled_.begin()->second->isCancelled())
        scheduled_.erase(scheduled_.begin());
    noteEarliest();
    return scheduled_.empty() ? otherwise : scheduled_.begin()->first.first;
}

// Called with the lock held.
void RunLoop::noteEarliest()
{
    auto earliest = scheduled_.empty() ? Clock::TimePoint::max() : scheduled_.begin()->first.first;
    earliest_.store(earliest.time_since_epoch().count(), std::memory_order_release);
}

bool RunLoop::consumeStop()
{
    return stopRequested_.load(std::memory_order_relaxed) && stopRequested_.exchange(false);
}

void performOnMainThread(std::function<void()> call, WaitUntilDone wait)
{
    if (wait == WaitUntilDone::No) {
        RunLoop::main().post(std::move(call));
        return;
    }
    // A main loop that has ended drops the call; there is nobody left to tell.
    (void)RunLoop::main().performAndWait(std::move(call));
}

}
