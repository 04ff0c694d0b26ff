/*
 * Measures a decode's budget in processor seconds of the creating thread. The constructor fixes an
 * end time on that thread's CPU clock, and passed compares the current reading against it until
 * the deadline is disarmed.
 */
#include "Platform/Graphics/DecodeDeadline.h"

#include <pthread.h>

namespace platform {

namespace {

double secondsOn(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}

DecodeDeadline::DecodeDeadline(double seconds)
    : armed_(seconds > 0)
{
    // The clock of this thread stays readable from any other.
    if (pthread_getcpuclockid(pthread_self(), &clock_) != 0)
        clock_ = CLOCK_MONOTONIC;
    end_ = secondsOn(clock_) + seconds;
}

bool DecodeDeadline::passed() const
{
    return armed_.load(std::memory_order_acquire) && secondsOn(clock_) >= end_;
}

}
