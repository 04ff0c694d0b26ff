#include "Platform/Foundation/Clock.h"

#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

namespace platform {

namespace {

struct VirtualTime {
    std::atomic<bool> installed = false;
    std::atomic<Clock::Duration::rep> ticks = 0;
    std::mutex mutex;
    std::condition_variable moved;
    // What each thread in waitUntil waits for, under mutex.
    std::multiset<Clock::TimePoint> deadlines;
};

// Never destroyed: detached threads may still sleep on it while the process exits.
VirtualTime& virtualTime()
{
    static auto* time = new VirtualTime;
    return *time;
}

}

Clock::TimePoint Clock::now()
{
    auto& time = virtualTime();
    if (time.installed.load(std::memory_order_acquire))
        return TimePoint(Duration(time.ticks.load(std::memory_order_acquire)));
    return std::chrono::steady_clock::now();
}

bool Clock::isVirtual()
{
    return virtualTime().installed.load(std::memory_order_acquire);
}

Clock::Duration Clock::duration(double seconds)
{
    // "For ever" is a few decades here: anything longer would overflow the time points.
    constexpr double longest = 1e9;
    if (std::isnan(seconds))
        return Duration::zero();
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::clamp(seconds, -longest, longest)));
}

double Clock::seconds(Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void Clock::advanceTo(TimePoint target)
{
    auto& time = virtualTime();
    if (!time.installed.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard lock(time.mutex);
        auto wanted = target.time_since_epoch().count();
        if (wanted <= time.ticks.load(std::memory_order_relaxed))
            return;
        time.ticks.store(wanted, std::memory_order_release);
    }
    time.moved.notify_all();
    RunLoop::wakeLoopsWaitingOnTime();
}

void Clock::waitUntil(TimePoint deadline, TimePoint realDeadline)
{
    auto& time = virtualTime();
    if (!time.installed.load(std::memory_order_acquire)) {
        std::this_thread::sleep_until(std::min(deadline, realDeadline));
        return;
    }
    std::unique_lock lock(time.mutex);
    const auto sleeping = time.deadlines.insert(deadline);
    lock.unlock();
    // A test's main loop may be waiting for this thread to sleep (sleepers()).
    RunLoop::wakeLoopsWaitingOnTime();
    lock.lock();
    time.moved.wait_until(lock, realDeadline, [&] { return now() >= deadline; });
    time.deadlines.erase(sleeping);
}

Clock::Sleepers Clock::sleepers()
{
    auto& time = virtualTime();
    std::lock_guard lock(time.mutex);
    Sleepers sleepers;
    if (!time.installed.load(std::memory_order_acquire))
        return sleepers;
    // A thread whose time has come is awake, even when it has not run yet.
    const auto first = time.deadlines.upper_bound(now());
    if (first != time.deadlines.end())
        sleepers.earliestWake = *first;
    sleepers.count = static_cast<int>(std::distance(first, time.deadlines.end()));
    return sleepers;
}

void Clock::installVirtual()
{
    auto& time = virtualTime();
    std::lock_guard lock(time.mutex);
    time.ticks.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
    time.installed.store(true, std::memory_order_release);
}

void Clock::uninstallVirtual()
{
    auto& time = virtualTime();
    {
        std::lock_guard lock(time.mutex);
        time.installed.store(false, std::memory_order_release);
    }
    // Sleepers measured against the virtual time go back to the real one.
    time.moved.notify_all();
    RunLoop::wakeLoopsWaitingOnTime();
}

}
