/*
 * Counts the bytes all requests move in one-second windows and slows callers once a window passes
 * the limit. Request threads add bytes through incrementBandwidthUsedInLastSecond. measure and
 * record close a window once its second has ended, pushing its total into a history of at most six
 * figures whose mean is the average. When throttling applies and the open window is over the
 * limit, measuring sets a wake-up past the window's end in proportion to the overshoot, and
 * performThrottling sleeps the caller until then. Throttling applies whenever the mobile network
 * is in use, otherwise only when a limit is set and not restricted to the mobile network. One
 * mutex guards all the state.
 */
#include "KLQBandwidthThrottle.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Services/Reachability.h"

#include <numeric>

namespace {

// The average spans at most this many one-second figures.
constexpr std::size_t usageFigures = 6;

}

KLQBandwidthThrottle& KLQBandwidthThrottle::shared()
{
    // Never destroyed: a request's thread may still count its bytes while the process exits.
    static auto* throttle = new KLQBandwidthThrottle;
    return *throttle;
}

void KLQBandwidthThrottle::setMaxBandwidthPerSecond(std::uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    limit_ = bytes;
}

std::uint64_t KLQBandwidthThrottle::maxBandwidthPerSecond()
{
    std::lock_guard lock(mutex_);
    return limit_;
}

bool KLQBandwidthThrottle::isBandwidthThrottled()
{
    std::lock_guard lock(mutex_);
    return throttledLocked();
}

bool KLQBandwidthThrottle::throttledLocked() const
{
    // The mobile network in use counts as throttled even with no limit; measureLocked still needs
    // limit_ > 0 before it sets a wake-up.
    if (wwanInUse_)
        return true;
    if (wwanOnly_)
        return false;
    return limit_ > 0;
}

std::uint64_t KLQBandwidthThrottle::averageBandwidthUsedPerSecond()
{
    std::lock_guard lock(mutex_);
    return average_;
}

void KLQBandwidthThrottle::incrementBandwidthUsedInLastSecond(std::uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    usedThisSecond_ += bytes;
}

void KLQBandwidthThrottle::recordBandwidthUsage()
{
    std::lock_guard lock(mutex_);
    recordLocked(Clock::now());
}

void KLQBandwidthThrottle::recordLocked(Clock::time_point now)
{
    // A second with no bytes empties the history, so after the 0 is pushed the average is 0.
    if (usedThisSecond_ == 0) {
        usage_.clear();
    } else {
        // Seconds that passed without a measurement push the oldest figures out.
        auto left = secondEnds_.value_or(now) - now;
        // If the window ended 2.5 s ago, left is -2.5 s: three figures are dropped (-1.5, -0.5,
        // +0.5), then the loop stops. The size check also caps the history at six figures. A first
        // call has no window end, so left is 0.
        while ((left < Clock::duration::zero() || usage_.size() >= usageFigures) && !usage_.empty()) {
            usage_.pop_front();
            left += std::chrono::seconds(1);
        }
    }
    usage_.push_back(usedThisSecond_);
    secondEnds_ = now + std::chrono::seconds(1);
    usedThisSecond_ = 0;
    // usage_ has just had a figure pushed, so the division never sees zero.
    average_ = std::accumulate(usage_.begin(), usage_.end(), std::uint64_t(0)) / usage_.size();
}

void KLQBandwidthThrottle::measureBandwidthUsage()
{
    std::lock_guard lock(mutex_);
    measureLocked(Clock::now());
}

void KLQBandwidthThrottle::measureLocked(Clock::time_point now)
{
    // A window is closed only once its second is over.
    if (!secondEnds_ || *secondEnds_ <= now)
        recordLocked(now);
    if (throttledLocked() && limit_ > 0 && usedThisSecond_ > limit_) {
        // With limit 14800 and 22200 bytes used, the excess is 0.5, so callers wake half a second
        // after the window ends.
        auto excess = std::chrono::duration<double>(double(usedThisSecond_ - limit_) / double(limit_));
        wakeUp_ = *secondEnds_ + std::chrono::duration_cast<Clock::duration>(excess);
    }
}

std::uint64_t KLQBandwidthThrottle::maxUploadReadLength()
{
    std::lock_guard lock(mutex_);
    // Reads a quarter of the limit at most. With limit 14800 and 12000 used, 3700 would overshoot,
    // so 2800 is returned; with 15000 used, 0 is returned.
    std::uint64_t length = limit_ / 4;
    if (limit_ > 0 && usedThisSecond_ + length > limit_)
        length = usedThisSecond_ < limit_ ? limit_ - usedThisSecond_ : 0;
    auto now = Clock::now();
    // When nothing is left or the window is over, the wake-up is the window's end, or now if no
    // window has been opened.
    if (length == 0 || !secondEnds_ || *secondEnds_ <= now)
        wakeUp_ = secondEnds_.value_or(now);
    return length;
}

void KLQBandwidthThrottle::setShouldThrottleBandwidthForWWAN(bool throttle)
{
    if (throttle) {
        throttleBandwidthForWWANUsingLimit(wwanLimit);
        return;
    }
    platform::NotificationToken dropped; // removed after the lock, which its observer takes
    std::lock_guard lock(mutex_);
    dropped = std::move(reachabilityObserver_);
    limit_ = 0;
    wwanOnly_ = false;
    wwanInUse_ = false;
}

void KLQBandwidthThrottle::throttleBandwidthForWWANUsingLimit(std::uint64_t limit)
{
    {
        std::lock_guard lock(mutex_);
        wwanOnly_ = true;
        limit_ = limit;
        // The callback takes the mutex, so the first reading is made after the lock is released.
        reachabilityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            "kNetworkReachabilityChangedNotification", nullptr, [this](const auto&) { reachabilityChanged(); });
    }
    reachabilityChanged();
}

void KLQBandwidthThrottle::reachabilityChanged()
{
    // The network status is read before the lock is taken.
    bool wwan = isNetworkReachableViaWWAN();
    std::lock_guard lock(mutex_);
    wwanInUse_ = wwan;
}

bool KLQBandwidthThrottle::isNetworkReachableViaWWAN()
{
    return platform::Reachability::shared().internetConnectionStatus() == platform::NetworkStatus::ReachableViaWWAN;
}

void KLQBandwidthThrottle::performThrottling()
{
    Clock::time_point until;
    {
        std::lock_guard lock(mutex_);
        auto now = Clock::now();
        measureLocked(now);
        // No sleep when not throttled, when no wake-up is set, or when it has already passed.
        if (!throttledLocked() || !wakeUp_ || *wakeUp_ <= now)
            return;
        until = *wakeUp_;
    }
    // Sleeps outside the lock so other threads can keep counting bytes.
    platform::Thread::sleepFor(std::chrono::duration<double>(until - Clock::now()).count());
}

void KLQBandwidthThrottle::reset()
{
    platform::NotificationToken dropped; // removed after the lock, which its observer takes
    std::lock_guard lock(mutex_);
    dropped = std::move(reachabilityObserver_);
    limit_ = 0;
    usedThisSecond_ = 0;
    secondEnds_.reset();
    wakeUp_.reset();
    usage_.clear();
    average_ = 0;
    wwanOnly_ = false;
    wwanInUse_ = false;
}
