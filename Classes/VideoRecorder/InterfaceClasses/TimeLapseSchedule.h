#pragma once

#include <cstdint>

// How a time-lapse producer waits between two grabs: `sleeps` sleeps of `perMicroseconds` each,
// the interval rounded to whole seconds spread over the interval less what the grab took, so that
// a long interval still moves the elapsed-time display once a second.
struct TimeLapseSchedule {
    int sleeps = 1;
    std::int64_t perMicroseconds = 0;

    static TimeLapseSchedule forInterval(double intervalSeconds, std::int64_t grabMicroseconds);
};
