#include "Platform/Foundation/Clock.h"

#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct VirtualTime {
    std::atomic<bool> installed = false;
    std::atomic<Clock::Duration::rep> ticks = 0;
    std::mutex mutex;
    std::condition_variable moved;
    // What each thread in waitUntil waits for, under mutex.
    std::multimap<Clock::TimePoint, const std::function<bool()>*> sleepers;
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

void Clock::waitUntil(TimePoint deadline, TimePoint realDeadline, const std::function<bool()>& until)
{
    auto& time = virtualTime();
    if (!time.installed.load(std::memory_order_acquire)) {
        if (!until || !until())
            std::this_thread::sleep_until(std::min(deadline, realDeadline));
        return;
    }
    std::unique_lock lock(time.mutex);
    const auto sleeping = time.sleepers.emplace(deadline, until ? &until : nullptr);
    lock.unlock();
    // A test's main loop may be waiting for this thread to sleep (sleepers()).
    RunLoop::wakeLoopsWaitingOnTime();
    lock.lock();
    time.moved.wait_until(lock, realDeadline, [&] { return now() >= deadline || (until && until()); });
    time.sleepers.erase(sleeping);
}

Clock::Sleepers Clock::sleepers()
{
    auto& time = virtualTime();
    std::lock_guard lock(time.mutex);
    Sleepers sleepers;
    if (!time.installed.load(std::memory_order_acquire))
        return sleepers;
    // A thread whose time has come, or whose reason to sleep has gone, is awake even when it has
    // not run yet.
    for (auto at = time.sleepers.upper_bound(now()); at != time.sleepers.end(); ++at) {
        if (at->second && (*at->second)())
            continue;
        sleepers.earliestWake = std::min(sleepers.earliestWake, at->first);
        ++sleepers.count;
    }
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
