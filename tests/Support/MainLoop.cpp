/*
 * Drives the main run loop for tests, either until a condition holds or in step with threads that
 * sleep on the virtual clock, moving time only as far as the earliest of them asked to wake.
 */
#include "Support/MainLoop.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

namespace pelmo::test {

using platform::Clock;

bool runMainUntil(const std::function<bool()>& predicate, double timeout)
{
    return platform::RunLoop::main().runUntil(predicate, timeout);
}

bool runMainWithSleepers(double seconds, int sleepers, const std::function<bool()>& until, double timeout)
{
    const auto end = Clock::now() + Clock::duration(seconds);
    for (;;) {
        // One reading for both: a sleeper that wakes in between must not lose its time.
        Clock::Sleepers asleep;
        // Waits until at least `sleepers` threads sleep; if they do not within `timeout`, the
        // whole run answers false.
        if (!runMainUntil(
                [&] {
                    asleep = Clock::sleepers();
                    return asleep.count >= sleepers;
                },
                timeout))
            return false;
        const auto now = Clock::now();
        if (now >= end || (until && until()))
            return true;
        // Runs to whichever comes first, the end or the earliest wake: with the end 5 seconds off
        // and a wake due in 2, it runs 2 seconds and checks again.
        platform::RunLoop::main().runFor(Clock::seconds(std::min(end, asleep.earliestWake) - now));
    }
}

}
