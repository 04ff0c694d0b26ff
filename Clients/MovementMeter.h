#pragma once

#include "Platform/Foundation/Clock.h"

#include <cstdint>

namespace clients {

// What a connection must move to keep its place while a newcomer waits for one: at least `bytes`
// in any `window` seconds. Far below what a real client on a slow WiFi link moves, far above what
// a peer that only holds a connection open moves: one that reads a byte a second, or nothing at
// all, or never opens the data connection it asked for.
struct StallLimits {
    double window = 5;
    std::uint64_t bytes = 1024;
};

// Follows the running total of bytes one place's connections have moved, read now and then, and
// tells from when that place has moved too little to keep it.
class MovementMeter {
public:
    explicit MovementMeter(StallLimits limits, platform::Clock::TimePoint now = platform::Clock::now());

    // The total as it reads at `now`. A total that falls (a data connection gone with its count)
    // is counted on from there.
    void note(std::uint64_t total, platform::Clock::TimePoint now);
    // From when the place has moved too little, given the total as it reads at `now`: a window
    // after it last had moved `bytes`, should it move nothing more.
    platform::Clock::TimePoint stalledFrom(std::uint64_t total, platform::Clock::TimePoint now) const;

private:
    bool hasMovedEnough(std::uint64_t total) const
    {
        return total >= markTotal_ && total - markTotal_ >= limits_.bytes;
    }

    StallLimits limits_;
    // When the total last reached `bytes` beyond the mark before, and what it was then.
    platform::Clock::TimePoint markTime_;
    std::uint64_t markTotal_ = 0;
};

}
