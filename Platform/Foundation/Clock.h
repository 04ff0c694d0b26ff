#pragma once

#include <chrono>
#include <functional>

namespace platform {

// The time every run loop, timer, delayed call and sleep is measured on.
//
// By default this is the machine's monotonic clock. A test can install a VirtualClock instead,
// so that long timers run without sleeping. Under a virtual clock:
// - Time stands still until the main thread moves it: RunLoop::runFor(s) on the main thread runs
//   what is ready, then jumps to each timer or delayed call due before its end in order, and
//   returns at once with the time s later; Thread::sleepFor(s) on the main thread moves the time
//   by s without running anything. Neither waits for other threads.
// - RunLoop::runUntil never moves the time: its time-out is a real-time watchdog, so it is the
//   way to wait for work that other threads do for real.
// - Any other thread's runFor(s) or sleepFor(s) ends when the virtual time has moved s on or
//   after s real seconds, whichever comes first, so a thread that turns its run loop in steps
//   keeps stepping even when the main thread is not moving the time.
// - A test that moves the time for threads of its own waits until they sleep (sleepers()), then
//   moves to the earliest time one of them asked for, so that each sees every time it asked for
//   however slowly it runs.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    static TimePoint now();
    static bool isVirtual();
    static Duration duration(double seconds);
    static double seconds(Duration duration);

    // Moves a virtual clock forward to `time` (never back) and wakes the threads waiting on it.
    // Does nothing under the real clock.
    static void advanceTo(TimePoint time);

    // Blocks until the clock reads `deadline` or the real clock reads `realDeadline`, or, when
    // given, `until` holds: it is looked at when either clock ends a wait, and by sleepers(), so
    // that a sleeper whose reason to sleep has gone (a pause ended) counts as awake at once.
    static void waitUntil(TimePoint deadline, TimePoint realDeadline, const std::function<bool()>& until = {});

    // Under a virtual clock: the threads waiting in waitUntil for a time still to come, and the
    // earliest such time (none under the real clock or without sleepers).
    struct Sleepers {
        int count = 0;
        TimePoint earliestWake = TimePoint::max();
    };
    static Sleepers sleepers();

private:
    friend class VirtualClock;
    static void installVirtual();
    static void uninstallVirtual();
};

}
