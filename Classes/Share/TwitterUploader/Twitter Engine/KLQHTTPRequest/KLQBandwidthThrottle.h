#pragma once

#include "Platform/Foundation/NotificationToken.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

// The bandwidth all requests of the process share: bytes counted per second, an average over the
// last few seconds, and a limit that holds readers back once a second's allowance is spent. The
// limit may apply only while the mobile network is in use.
class KLQBandwidthThrottle {
public:
    static KLQBandwidthThrottle& shared();

    static constexpr std::uint64_t wwanLimit = 14800;

    void setMaxBandwidthPerSecond(std::uint64_t bytes);
    std::uint64_t maxBandwidthPerSecond();
    bool isBandwidthThrottled();
    std::uint64_t averageBandwidthUsedPerSecond();
    void incrementBandwidthUsedInLastSecond(std::uint64_t bytes);
    void measureBandwidthUsage();
    void recordBandwidthUsage();
    std::uint64_t maxUploadReadLength();
    void setShouldThrottleBandwidthForWWAN(bool throttle);
    void throttleBandwidthForWWANUsingLimit(std::uint64_t limit);
    void reachabilityChanged();
    static bool isNetworkReachableViaWWAN();

    // Measures, then blocks the calling request thread until the current allowance lets it move
    // bytes again: the blocking transport's form of taking a stream off its run loop.
    void performThrottling();
    // Back to no limit and no history.
    void reset();

private:
    using Clock = std::chrono::steady_clock;

    bool throttledLocked() const;
    void recordLocked(Clock::time_point now);
    void measureLocked(Clock::time_point now);

    std::mutex mutex_;
    std::uint64_t limit_ = 0;
    std::uint64_t usedThisSecond_ = 0;
    std::optional<Clock::time_point> secondEnds_;
    std::optional<Clock::time_point> wakeUp_;
    std::deque<std::uint64_t> usage_;
    std::uint64_t average_ = 0;
    bool wwanOnly_ = false;
    bool wwanInUse_ = false;
    platform::NotificationToken reachabilityObserver_;
};
