/*
 * Tests the run loop that drives each thread. Posted calls keep their order per posting thread and
 * never run inside post; delayed calls run by due time; turns can nest; stop ends the innermost
 * turn; and runUntil polls a condition under a time limit. It also covers calls sent to the main
 * thread, loops whose thread has ended, resetting the main loop, asio work on the loop's context,
 * and DelayedCalls, whose pending calls are dropped when cancelled or destroyed. runMainUntil
 * pumps the main loop until a condition holds.
 */
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/Thread.h"
#include "Support/MainLoop.h"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using pelmo::test::runMainUntil;
using platform::RunLoop;
using RealClock = std::chrono::steady_clock;

namespace {

double secondsSince(RealClock::time_point start)
{
    // Elapsed steady-clock time in seconds, used to check that a turn lasted at least its full
    // step.
    return std::chrono::duration<double>(RealClock::now() - start).count();
}

}

TEST(RunLoop, PostedCallsRunInOrderFromEachThreadAndNeverInline)
{
    std::mutex mutex;
    std::vector<int> seen;
    auto record = [&](int value) {
        std::lock_guard lock(mutex);
        seen.push_back(value);
    };
    for (int i = 0; i < 100; ++i)
        RunLoop::main().post([&, i] { record(i); });
    std::thread worker([&] {
        for (int i = 1000; i < 1100; ++i)
            RunLoop::main().post([&, i] { record(i); });
    });
    worker.join();
    // 200 calls are queued yet none has run, because post only queues and the main loop has not
    // turned.
    EXPECT_TRUE(seen.empty());

    ASSERT_TRUE(runMainUntil([&] { return seen.size() == 200; }));
    std::vector<int> mine, theirs;
    // The two threads' calls may interleave, so only the order within each thread's own values is
    // checked.
    for (int value : seen)
        (value < 1000 ? mine : theirs).push_back(value);
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
    EXPECT_TRUE(std::is_sorted(theirs.begin(), theirs.end()));
}

TEST(RunLoop, DelayedCallsRunInTimeOrderAndZeroMeansTheNextTurn)
{
    std::string order;
    auto& loop = RunLoop::main();
    loop.postAfter(0.03, [&] { order += "c"; });
    loop.postAfter(0.01, [&] { order += "a"; });
    loop.postAfter(0.02, [&] { order += "b"; });
    // A zero delay runs on the next turn, before the 0.01-second call; the zero-delay call posted
    // from inside waits for a later turn, so "-" comes before "1", giving "0-1abc".
    loop.postAfter(0, [&] {
        order += "0";
        loop.postAfter(0, [&] { order += "1"; });
        order += "-";
    });
    EXPECT_EQ(order, "");
    ASSERT_TRUE(runMainUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order, "0-1abc");
}

TEST(RunLoop, RunForBlocksForItsWholeStepWithNothingToDo)
{
    auto start = RealClock::now();
    RunLoop::main().runFor(0.2);
    // With nothing queued, runFor waits out the whole 0.2 seconds instead of returning early.
    EXPECT_GE(secondsSince(start), 0.2);
}

TEST(RunLoop, ACallMayTurnTheLoopAgain)
{
    auto& loop = RunLoop::main();
    std::vector<std::string> events;
    loop.post([&] {
        events.push_back("outer starts");
        // Posted from inside a running call and awaited there: the inner turn must see it.
        loop.post([&] { events.push_back("inner post"); });
        // The nested runUntil serves the inner post, and the nested runFor delivers the delayed
        // call, both before the outer call ends.
        EXPECT_TRUE(loop.runUntil([&] { return events.size() == 2; }, 5));
        loop.postAfter(0.01, [&] { events.push_back("inner delayed"); });
        auto start = RealClock::now();
        loop.runFor(0.05);
        EXPECT_GE(secondsSince(start), 0.05);
        events.push_back("outer ends");
    });
    ASSERT_TRUE(runMainUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string> { "outer starts", "inner post", "inner delayed", "outer ends" }));
}

TEST(RunLoop, ACallThatKeepsPostingItselfStarvesNothing)
{
    auto& loop = RunLoop::main();
    bool keepGoing = true;
    // Re-posts itself each time it runs while keepGoing is set, so a call is always waiting.
    std::function<void()> again = [&] {
        if (keepGoing)
            loop.post(again);
    };
    loop.post(again);
    bool timerFired = false;
    loop.postAfter(0.01, [&] { timerFired = true; });
    // A starved loop would never come back from this turn.
    loop.runFor(0.05);
    EXPECT_TRUE(timerFired);
    // runUntil must still time out after 0.05 seconds even though posted work never runs out.
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
    // The copy still queued then runs without posting again, which ends the chain.
    keepGoing = false;
}

TEST(RunLoop, RunUntilAnswersFalseAfterItsTimeOut)
{
    auto start = RealClock::now();
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.1));
    EXPECT_GE(secondsSince(start), 0.1);
}

TEST(RunLoop, RunUntilSeesWhatAnotherThreadChangesWithoutPosting)
{
    std::atomic<bool> done = false;
    std::thread worker([&] { done = true; });
    // Nothing is posted when done changes, so runUntil must re-check its condition by itself while
    // it waits.
    EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
    worker.join();
}

TEST(RunLoop, StopEndsTheInnermostTurnFromAnyThread)
{
    auto& loop = RunLoop::main();
    // Due well inside either turn: a turn that was not stopped runs it.
    bool ranToItsEnd = false;
    // Due after 20 seconds, inside either 30-second turn, so it runs only if a turn is not
    // stopped.
    platform::DelayedCalls late;
    late.after(20, [&] { ranToItsEnd = true; });
    // The first stop comes from a call on the loop's own thread, the second from a detached thread
    // started by a call; each must end its runFor(30) before late is due.
    loop.post([&] { loop.stop(); });
    loop.runFor(30);
    loop.post([&] { std::thread([&] { loop.stop(); }).detach(); });
    loop.runFor(30);
    EXPECT_FALSE(ranToItsEnd);

    // Stopping a loop that is not turning leaves the next turn alone.
    loop.stop();
    auto idle = RealClock::now();
    loop.runFor(0.05);
    EXPECT_GE(secondsSince(idle), 0.05);
}

TEST(RunLoop, PerformOnMainThreadFromAWorker)
{
    std::atomic<bool> queuedRanOnMain = false;
    std::atomic<bool> workerDone = false;
    bool waitedRanOnMain = false;
    std::thread worker([&] {
        // Without a wait the call is only queued; with a wait the worker blocks until the main
        // thread has run it, which happens because the test pumps the main loop below.
        platform::performOnMainThread([&] { queuedRanOnMain = platform::Thread::isMainThread(); });
        platform::performOnMainThread(
            [&] { waitedRanOnMain = platform::Thread::isMainThread(); }, platform::WaitUntilDone::Yes);
        // Written by the main thread and read here without a lock: the wait orders the two.
        EXPECT_TRUE(waitedRanOnMain);
        workerDone = true;
    });
    EXPECT_TRUE(runMainUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(queuedRanOnMain);

    bool inline_ = false;
    // Called on the main thread with a wait, the call has already run when performOnMainThread
    // returns, without the loop being turned.
    platform::performOnMainThread([&] { inline_ = true; }, platform::WaitUntilDone::Yes);
    EXPECT_TRUE(inline_);
}

TEST(RunLoop, AnEndedLoopDropsCallsAndNeverKeepsAWaiterWaiting)
{
    std::shared_ptr<RunLoop> workerLoop;
    std::atomic<bool> handedOver = false;
    std::thread worker([&] {
        // handle() gives a shared pointer that keeps the loop object alive after its thread exits,
        // so the test can still call it.
        workerLoop = RunLoop::current().handle();
        handedOver = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return handedOver.load(); }));
    // Whether the thread ends before or during the wait, the call is dropped.
    bool ran = false;
    // performAndWait returns false when the call was dropped instead of run.
    EXPECT_FALSE(workerLoop->performAndWait([&] { ran = true; }));
    worker.join();
    EXPECT_TRUE(workerLoop->hasEnded());
    // Once the thread has ended, both post and postAfter discard their calls.
    workerLoop->post([&] { ran = true; });
    workerLoop->postAfter(0, [&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(RunLoop, ResetMainDropsWhatTheOldMainLoopStillHad)
{
    bool ran = false;
    RunLoop::main().post([&] { ran = true; });
    RunLoop::main().postAfter(0, [&] { ran = true; });
    // The calls still queued on the replaced main loop are discarded, not carried over to the new
    // one.
    RunLoop::resetMain();
    RunLoop::main().runFor(0.02);
    EXPECT_FALSE(ran);
}

TEST(RunLoop, SocketsOnTheContextAreServedByTheLoop)
{
    auto& loop = RunLoop::main();
    // The timer lives on the loop's asio io_context, so turning the loop runs its handler; fired
    // stays false if the wait ends with an error.
    asio::steady_timer timer(loop.context(), std::chrono::milliseconds(10));
    bool fired = false;
    timer.async_wait([&](const asio::error_code& error) { fired = !error; });
    EXPECT_TRUE(runMainUntil([&] { return fired; }));
}

TEST(DelayedCalls, CancelledOrOrphanedCallsNeverRunAndLetGoOfWhatTheyHeld)
{
    auto held = std::make_shared<int>(0);
    std::vector<std::string> ran;
    platform::DelayedCalls progress;
    // Each call holds a copy of held; after cancelAll the count is back to 1, showing the
    // cancelled calls were destroyed, not merely skipped.
    progress.after(0.01, [&, held] { ran.push_back("cancelled"); });
    progress.after(0.01, [&, held] { ran.push_back("cancelled too"); });
    progress.cancelAll();
    EXPECT_EQ(held.use_count(), 1);

    {
        // dying goes out of scope before its zero-delay call can run, so that call is dropped.
        platform::DelayedCalls dying;
        dying.after(0, [&] { ran.push_back("orphaned"); });
    }
    progress.after(0.02, [&] { ran.push_back("kept"); });

    ASSERT_TRUE(runMainUntil([&] { return !ran.empty(); }));
    // The extra 0.03 seconds gives any dropped call time to run before the final check.
    RunLoop::main().runFor(0.03);
    EXPECT_EQ(ran, std::vector<std::string> { "kept" });
}
