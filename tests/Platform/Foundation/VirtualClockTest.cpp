/*
 * Tests that, with a platform::VirtualClock in scope, Clock::now follows a simulated time that the
 * main run loop moves forward. runFor on the main thread jumps straight to each due timer, delayed
 * call or posted task and runs it at its own simulated moment. Thread::sleepFor on the main thread
 * moves the time without waiting. A worker thread's run loop step ends when the main thread moves
 * the time past it, or after its length in real time, and runUntil waits in real time without
 * moving the simulated clock.
 */
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/Timer.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using pelmo::test::runMainUntil;
using platform::Clock;
using platform::RunLoop;
using platform::Timer;
using RealClock = std::chrono::steady_clock;

namespace {

// Simulated seconds, read through Clock rather than the steady clock, so they show the virtual
// time.
double secondsSince(Clock::TimePoint start)
{
    return Clock::seconds(Clock::now() - start);
}

// Wall-clock seconds, used to show that a long simulated run took little real time, or that a real
// wait truly lasted.
double realSecondsSince(RealClock::time_point start)
{
    return std::chrono::duration<double>(RealClock::now() - start).count();
}

}

TEST(VirtualClock, LongTimersRunWithoutSleeping)
{
    platform::VirtualClock clock;
    auto realStart = RealClock::now();
    auto start = Clock::now();
    std::vector<double> fires;
    // A 180 s repeating timer in a 540 s run fires at 180, 360 and 540, so a timer due exactly at
    // the end of the run still fires.
    auto geotag = Timer::schedule(180, Timer::Repeats::Yes, [&] { fires.push_back(secondsSince(start)); });

    RunLoop::main().runFor(540);

    // Exact comparison of doubles holds because each firing lands on its exact scheduled multiple.
    EXPECT_EQ(fires, (std::vector<double> { 180, 360, 540 }));
    EXPECT_DOUBLE_EQ(secondsSince(start), 540);
    // Not a speed bound: a loop that slept would take all 540 s, which no busy machine comes near.
    EXPECT_LT(realSecondsSince(realStart), 54);
}

TEST(VirtualClock, EverythingDueInAStepRunsInTimeOrderAtItsOwnTime)
{
    platform::VirtualClock clock;
    auto start = Clock::now();
    std::vector<std::string> events;
    auto note = [&](const std::string& what) {
        // Stamps each event with its time in tenths of a second, truncated to int, so 2.5 s reads
        // as 25 and order and timing are checked in one vector.
        events.push_back(what + "@" + std::to_string(static_cast<int>(secondsSince(start) * 10)));
    };
    int ticks = 0;
    std::unique_ptr<Timer> selfTimer;
    // The timer drops its own handle on the third tick, at 3 s, so the 5 s run shows only three
    // ticks.
    selfTimer = Timer::schedule(1, Timer::Repeats::Yes, [&] {
        note("tick");
        if (++ticks == 3)
            selfTimer.reset();
    });
    platform::DelayedCalls delayed;
    delayed.after(2.5, [&] {
        note("delayed");
        // A zero delay queued from inside a delayed call runs after it, at the same simulated
        // time, as "next turn@25".
        delayed.after(0, [&] { note("next turn"); });
    });
    // The posted task has no delay, so it runs at time 0, before the first tick at 1 s.
    RunLoop::main().post([&] { note("posted"); });

    RunLoop::main().runFor(5);

    EXPECT_EQ(events,
        (std::vector<std::string> { "posted@0", "tick@10", "tick@20", "delayed@25", "next turn@25", "tick@30" }));
}

TEST(VirtualClock, RunUntilWaitsInRealTimeAndLeavesTheTimeAlone)
{
    platform::VirtualClock clock;
    auto start = Clock::now();
    bool fired = false;
    auto timer = Timer::schedule(1, Timer::Repeats::No, [&] { fired = true; });
    auto realStart = RealClock::now();
    // The 1 s timer never fires within the 0.1 s limit, because runUntil waits only in real time
    // and does not move the simulated clock.
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return fired; }, 0.1));
    EXPECT_GE(realSecondsSince(realStart), 0.1);
    EXPECT_EQ(Clock::now(), start);
}

TEST(VirtualClock, SleepOnTheMainThreadMovesTheTime)
{
    platform::VirtualClock clock;
    auto start = Clock::now();
    auto realStart = RealClock::now();
    // Simulated time moves by the full 300 s; the 30 s real bound shows no real sleep took place.
    platform::Thread::sleepFor(300);
    EXPECT_DOUBLE_EQ(secondsSince(start), 300);
    EXPECT_LT(realSecondsSince(realStart), 30);
}

TEST(VirtualClock, AWorkerStepEndsWhenTheMainThreadMovesTheTime)
{
    platform::VirtualClock clock;
    std::atomic<int> stepsDone = 0;
    std::atomic<bool> sleptThrough = false;
    std::atomic<bool> started = false;
    std::thread worker([&] {
        started = true;
        RunLoop::current().runFor(100);
        ++stepsDone;
        platform::Thread::sleepFor(100);
        sleptThrough = true;
    });
    // The worker must have begun its step before the main thread starts moving the time.
    ASSERT_TRUE(runMainUntil([&] { return started.load(); }));
    // The worker's step and sleep last 100 s each in real time unless the moving time ends them.
    auto realStart = RealClock::now();
    // Each pass moves simulated time by 50 s; the 60 s real cap keeps a stuck worker from hanging
    // the test.
    while (!sleptThrough && realSecondsSince(realStart) < 60)
        RunLoop::main().runFor(50);
    EXPECT_TRUE(sleptThrough);
    worker.join();
    // Exactly one step ended, and then the sleep ended too.
    EXPECT_EQ(stepsDone, 1);
}

TEST(VirtualClock, AWorkerStepAlsoEndsAfterItsLengthInRealTime)
{
    platform::VirtualClock clock;
    std::atomic<int> steps = 0;
    std::thread worker([&] {
        while (steps < 3) {
            // Nothing moves the simulated time here, so each 0.05 s step can end only after its
            // length in real time.
            RunLoop::current().runFor(0.05);
            ++steps;
        }
    });
    EXPECT_TRUE(runMainUntil([&] { return steps == 3; }));
    worker.join();
}

TEST(VirtualClock, WorkerTimersFireWhenTheMainThreadMovesTheTime)
{
    platform::VirtualClock clock;
    std::atomic<bool> fired = false;
    std::atomic<bool> scheduled = false;
    std::thread worker([&] {
        // The worker's 30 s timer can fire within its 10 s real-time wait only because the main
        // thread moves the shared simulated time by 30 s.
        auto timer = Timer::schedule(30, Timer::Repeats::No, [&] { fired = true; });
        scheduled = true;
        RunLoop::current().runUntil([&] { return fired.load(); }, 10);
    });
    ASSERT_TRUE(runMainUntil([&] { return scheduled.load(); }));
    EXPECT_FALSE(fired);
    RunLoop::main().runFor(30);
    EXPECT_TRUE(runMainUntil([&] { return fired.load(); }));
    worker.join();
}

TEST(VirtualClock, AWaitForEverIsLongButNotBroken)
{
    platform::VirtualClock clock;
    bool fired = false;
    // After an hour of simulated time, a timer with a 1e300 s delay has neither fired nor become
    // invalid.
    auto never = Timer::schedule(1e300, Timer::Repeats::No, [&] { fired = true; });
    RunLoop::main().runFor(3600);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(never->isValid());
}
