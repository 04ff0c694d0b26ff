#include "Classes/VideoRecorder/InterfaceClasses/TimeLapseSchedule.h"

#include <algorithm>

TimeLapseSchedule TimeLapseSchedule::forInterval(double intervalSeconds, std::int64_t grabMicroseconds)
{
    TimeLapseSchedule schedule;
    // Under half a second rounds to no whole second; one sleep still keeps the interval.
    schedule.sleeps = std::max(1, static_cast<int>(intervalSeconds + 0.5));
    const auto total = static_cast<std::int64_t>(intervalSeconds * 1'000'000.0) - grabMicroseconds;
    schedule.perMicroseconds = std::max<std::int64_t>(0, total / schedule.sleeps);
    return schedule;
}
