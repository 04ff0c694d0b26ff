/*
 * Checks Timer on the main RunLoop. Timer::schedule takes an interval in seconds, a repeat choice
 * and an action, and gives back an owning pointer; destroying it stops the timer. One-shot timers
 * become invalid after firing. fire() runs the action at once. An action may invalidate or destroy
 * its own timer, and invalidate can be called from another thread. Most tests create a
 * VirtualClock first; one also moves time forward with Clock::advanceTo.
 */
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using pelmo::test::runMainUntil;
using platform::RunLoop;
using platform::Timer;

TEST(Timer, OneShotFiresOnceThenIsSpent)
{
    platform::VirtualClock clock;
    int fired = 0;
    // After 4.9 s the timer is 0.1 s short; 0.2 s more takes it to 5.1 s, past its 5 s deadline.
    auto timer = Timer::schedule(5, Timer::Repeats::No, [&] { ++fired; });
    EXPECT_TRUE(timer->isValid());
    RunLoop::main().runFor(4.9);
    EXPECT_EQ(fired, 0);
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    // Twenty seconds more shows that a spent one-shot never fires again.
    RunLoop::main().runFor(20);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, FireRunsNowAndLeavesARepeatingScheduleAlone)
{
    platform::VirtualClock clock;
    int fired = 0;
    auto repeating = Timer::schedule(180, Timer::Repeats::Yes, [&] { ++fired; });
    // fire() runs the action now but does not shift the schedule, so the beat at 180 s still
    // fires: 2 in all.
    repeating->fire();
    EXPECT_EQ(fired, 1);
    RunLoop::main().runFor(180);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(repeating->isValid());

    auto oneShot = Timer::schedule(1, Timer::Repeats::No, [&] { ++fired; });
    // On a one-shot, fire() spends the timer, so the 1 s deadline passes with the count staying at
    // 3.
    oneShot->fire();
    EXPECT_FALSE(oneShot->isValid());
    RunLoop::main().runFor(1);
    EXPECT_EQ(fired, 3);
}

TEST(Timer, AnActionMayEndItsOwnTimer)
{
    platform::VirtualClock clock;
    int fired = 0;
    std::unique_ptr<Timer> destroyed;
    // Both timers repeat every second over 10 s, yet each ends itself in its first action, so
    // `fired` stops at 2. The first destroys its own Timer from inside the action.
    destroyed = Timer::schedule(1, Timer::Repeats::Yes, [&] {
        ++fired;
        destroyed.reset();
    });
    std::unique_ptr<Timer> invalidated;
    invalidated = Timer::schedule(1, Timer::Repeats::Yes, [&] {
        ++fired;
        invalidated->invalidate();
    });
    RunLoop::main().runFor(10);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(destroyed, nullptr);
    EXPECT_FALSE(invalidated->isValid());
}

TEST(Timer, DestroyingATimerStopsIt)
{
    platform::VirtualClock clock;
    bool fired = false;
    // The returned pointer is dropped at the end of the statement, so the timer is gone before the
    // loop turns.
    Timer::schedule(1, Timer::Repeats::No, [&] { fired = true; });
    RunLoop::main().runFor(2);
    EXPECT_FALSE(fired);
}

TEST(Timer, InvalidateFromAnotherThreadStopsIt)
{
    std::atomic<int> fired = 0;
    // This test runs without a VirtualClock. The worker spins until three 5 ms beats have fired,
    // then invalidates the timer off the main thread.
    auto timer = Timer::schedule(0.005, Timer::Repeats::Yes, [&] { ++fired; });
    std::atomic<int> firedAtInvalidate = -1;
    std::thread worker([&] {
        while (fired < 3)
            std::this_thread::yield();
        timer->invalidate();
        firedAtInvalidate = fired.load();
    });
    // The timer fires only while the main loop turns, so the main loop runs until the worker
    // reports.
    ASSERT_TRUE(runMainUntil([&] { return firedAtInvalidate >= 0; }));
    worker.join();
    // Another 50 ms of loop gives any late beat time to show up.
    RunLoop::main().runFor(0.05);
    // One fire may have been under way on the main thread while the worker invalidated.
    EXPECT_LE(fired, firedAtInvalidate + 1);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, ARepeatingTimerThatFellBehindFiresOnceAndKeepsItsBeat)
{
    platform::VirtualClock clock;
    auto start = platform::Clock::now();
    int fired = 0;
    // With a 20 ms beat and the clock moved to 70 ms, the beats at 20, 40 and 60 ms are behind.
    // runFor(0) fires once, not three times. The next beat stays on the 20 ms grid at 80 ms: 79 ms
    // gives no fire and 81 ms gives the second.
    auto timer = Timer::schedule(0.02, Timer::Repeats::Yes, [&] { ++fired; });
    // Busy past three beats (20, 40 and 60 ms) without turning the loop.
    platform::Clock::advanceTo(start + std::chrono::milliseconds(70));
    RunLoop::main().runFor(0);
    EXPECT_EQ(fired, 1);
    RunLoop::main().runFor(0.009);
    EXPECT_EQ(fired, 1);
    RunLoop::main().runFor(0.002);
    EXPECT_EQ(fired, 2);
}
