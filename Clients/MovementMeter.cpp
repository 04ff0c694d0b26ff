#include "Clients/MovementMeter.h"

namespace clients {

MovementMeter::MovementMeter(StallLimits limits, platform::Clock::TimePoint now)
    : limits_(limits)
    , markTime_(now)
{
}

void MovementMeter::note(std::uint64_t total, platform::Clock::TimePoint now)
{
    if (total < markTotal_) {
        markTotal_ = total;
        return;
    }
    if (hasMovedEnough(total)) {
        markTotal_ = total;
        markTime_ = now;
    }
}

platform::Clock::TimePoint MovementMeter::stalledFrom(std::uint64_t total, platform::Clock::TimePoint now) const
{
    // Moved enough since the last reading: it counts as moving now, whenever the next reading comes.
    const auto since = hasMovedEnough(total) ? now : markTime_;
    return since + platform::Clock::duration(limits_.window);
}

}
