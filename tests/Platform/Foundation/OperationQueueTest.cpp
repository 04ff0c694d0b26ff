/*
 * Tests the operation queue: its width, order on a serial queue, priority, suspension,
 * cancellation, jobs outliving the queue, per-job run loops, and what happens when no new thread
 * can be started. Gate holds jobs on their threads until the test opens it and tracks the most
 * that were inside at once. Order records under a mutex the sequence in which jobs ran. While
 * waiting for effects on worker threads, the tests pump the main run loop with runMainUntil.
 */
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"
#include "Support/ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using pelmo::test::NoNewThreads;
using pelmo::test::runMainUntil;
using platform::Operation;
using platform::OperationPriority;
using platform::OperationQueue;

namespace {

// Jobs that hold their thread until the test lets them go, counting how many ran at once.
struct Gate {
    // Raises mostAtOnce with a compare-exchange loop that reloads seen on failure and stops once
    // the stored maximum is at least now: if inside reaches 2 while mostAtOnce holds 1, 2 is
    // stored; a job that finds a larger value leaves it.
    void pass()
    {
        int now = ++inside;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) { }
        // Spins with yield rather than returning, so the job keeps its slot in the queue until the
        // test sets open.
        while (!open)
            std::this_thread::yield();
        --inside;
        ++passed;
    }

    // Every field is atomic because jobs on several worker threads and the test thread touch them
    // without a lock.
    std::atomic<bool> open = false;
    std::atomic<int> inside = 0;
    std::atomic<int> mostAtOnce = 0;
    std::atomic<int> passed = 0;
};

// Records the order jobs ran in.
struct Order {
    void record(int value)
    {
        std::lock_guard lock(mutex);
        values.push_back(value);
    }

    std::mutex mutex;
    std::vector<int> values;
};

}

TEST(OperationQueue, NeverRunsMoreThanItsWidth)
{
    OperationQueue queue;
    EXPECT_GE(queue.maxConcurrentOperationCount(), 1);
    queue.setMaxConcurrentOperationCount(2);
    Gate gate;
    for (int i = 0; i < 6; ++i)
        queue.addOperation([&] { gate.pass(); });
    // With width 2, only two of the six jobs get inside; operationCount counts waiting and running
    // jobs together, so it reads 6.
    ASSERT_TRUE(runMainUntil([&] { return gate.inside == 2; }));
    EXPECT_EQ(queue.operationCount(), 6);
    gate.open = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(gate.passed, 6);
    EXPECT_EQ(gate.mostAtOnce, 2);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, ASerialQueueRunsItsJobsInOrder)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    Order order;
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) {
        // i is captured by value so each job records its own index, while order is shared by
        // reference and outlives the jobs because of the wait below.
        queue.addOperation([&, i] { order.record(i); });
        expected.push_back(i);
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order.values, expected);
}

TEST(OperationQueue, HigherPriorityJobsStartFirst)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    // Suspending before adding lets all six jobs queue up, so which one starts first depends on
    // priority, not arrival.
    queue.setSuspended(true);
    Order order;
    const std::vector<std::pair<int, OperationPriority>> jobs = {
        { 1, OperationPriority::Low },
        { 2, OperationPriority::Normal },
        { 3, OperationPriority::VeryHigh },
        { 4, OperationPriority::VeryLow },
        { 5, OperationPriority::High },
        { 6, OperationPriority::Normal },
    };
    for (auto [id, priority] : jobs)
        queue.addOperation([&order, id] { order.record(id); }, priority);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    // Highest priority first; the two Normal jobs keep their arrival order, 2 before 6.
    EXPECT_EQ(order.values, (std::vector<int> { 3, 5, 2, 6, 1, 4 }));
}

TEST(OperationQueue, ASuspendedQueueKeepsItsJobsWaiting)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    Gate gate;
    queue.addOperation([&] { gate.pass(); });
    // Waits until the first job is running, so the suspension affects only jobs not yet started
    // and does not stop the running one.
    ASSERT_TRUE(runMainUntil([&] { return gate.inside == 1; }));
    queue.setSuspended(true);
    EXPECT_TRUE(queue.isSuspended());
    std::atomic<int> later = 0;
    queue.addOperation([&] { ++later; });
    queue.addOperation([&] { ++later; });
    gate.open = true;
    // The two later jobs are still counted after the first finishes, and the extra 0.05-second
    // turn gives a job that started wrongly time to show in later.
    ASSERT_TRUE(runMainUntil([&] { return gate.passed == 1 && queue.operationCount() == 2; }));
    platform::RunLoop::main().runFor(0.05);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(queue.operationCount(), 2);

    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(later, 2);
}

TEST(OperationQueue, CancellingDropsWaitingJobsAndTellsRunningOnes)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> started = false;
    std::atomic<bool> sawCancel = false;
    // An operation whose main() holds its thread until it sees its own cancel flag: cancelling a
    // running job is a request the job must poll for.
    class Patient : public Operation {
    public:
        Patient(std::atomic<bool>& started, std::atomic<bool>& sawCancel)
            : started_(started)
            , sawCancel_(sawCancel)
        {
        }

    protected:
        void main() override
        {
            started_ = true;
            while (!isCancelled())
                std::this_thread::yield();
            sawCancel_ = true;
        }

    private:
        std::atomic<bool>& started_;
        std::atomic<bool>& sawCancel_;
    };
    auto running = std::make_shared<Patient>(started, sawCancel);
    queue.addOperation(running);
    auto waiting = std::make_shared<Operation>([] { ADD_FAILURE() << "a cancelled job ran"; });
    queue.addOperation(waiting);
    ASSERT_TRUE(runMainUntil([&] { return started.load(); }));

    // Marks both jobs cancelled: the waiting one finishes without its body running, and the
    // running one ends once its loop notices the flag.
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(running->isFinished());
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(waiting->isFinished());
}

TEST(OperationQueue, JobsRunOnAfterTheQueueIsGone)
{
    Gate gate;
    {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(1);
        // gate is declared outside the block, so the references the jobs hold stay valid after the
        // queue is destroyed and both jobs still run.
        queue.addOperation([&] { gate.pass(); });
        queue.addOperation([&] { gate.pass(); });
    }
    gate.open = true;
    EXPECT_TRUE(runMainUntil([&] { return gate.passed == 2; }));
}

TEST(OperationQueue, EachJobCanTurnARunLoopOfItsOwn)
{
    OperationQueue queue;
    std::atomic<int> reachedJob = 0;
    for (int i = 0; i < 2; ++i) {
        queue.addOperation([&] {
            // Each job uses the loop of the thread it runs on; a job that found itself on the main
            // loop returns without counting, so a count of 2 shows that both had a loop of their
            // own that delivered the delayed call within five seconds.
            auto& loop = platform::RunLoop::current();
            bool delivered = false;
            loop.postAfter(0.01, [&] { delivered = true; });
            if (&loop == &platform::RunLoop::main())
                return;
            if (loop.runUntil([&] { return delivered; }, 5))
                ++reachedJob;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(reachedJob, 2);
}

TEST(OperationQueue, AJobNoThreadCanStartForWaitsForOneOrEndsCancelled)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    Gate gate;
    queue.addOperation([&] { gate.pass(); });
    ASSERT_TRUE(runMainUntil([&] { return gate.inside == 1; }));
    auto behind = std::make_shared<Operation>([&] { gate.pass(); });
    {
        // NoNewThreads refuses thread creation only inside this block; the job still runs on the
        // thread already serving the queue once the first job leaves the gate, and it is not
        // cancelled.
        NoNewThreads refusing;
        queue.addOperation(behind);
    }
    EXPECT_EQ(queue.operationCount(), 2);
    gate.open = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(gate.passed, 2);
    EXPECT_FALSE(behind->isCancelled());

    auto alone = std::make_shared<Operation>([] { ADD_FAILURE() << "a job ran without a thread"; });
    {
        NoNewThreads refusing;
        // With no job left running and thread creation refused, this job cannot start and ends as
        // cancelled and finished instead of waiting.
        queue.addOperation(alone);
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(alone->isCancelled());
    EXPECT_TRUE(alone->isFinished());
}
