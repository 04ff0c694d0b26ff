#include "Platform/Foundation/URLLoadScheduler.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/VirtualClock.h"

#include "Support/MainLoop.h"
#include "Support/ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using pelmo::test::runMainUntil;
using pelmo::test::runMainWithSleepers;
using pelmo::test::threadsNamed;

namespace {

HTTPOrigin origin(const std::string& host)
{
    return { "http", host, 80 };
}

// Loads whose run holds its thread until the test lets it end, answered or not, and what became of
// each: "running 10" (with the seconds it was given), "answered", "unanswered" or "failed -1001".
// A test leaves none started and not yet running, as a thread would reach the fixture after it.
class Loads {
public:
    ~Loads()
    {
        // The scheduler's threads must not wait on a fixture that is gone.
        std::unique_lock lock(mutex_);
        for (auto& [name, load] : loads_)
            load.ending = load.ending.value_or(false);
        changed_.notify_all();
        changed_.wait(lock, [&] { return running_ == 0; });
    }

    URLLoadScheduler::Load make(const std::string& name, const std::string& host, double timeout)
    {
        std::lock_guard lock(mutex_);
        loads_[name];
        return { origin(host), timeout,
            [this, name](double secondsLeft) {
                std::unique_lock lock(mutex_);
                auto& load = loads_[name];
                load.state = "running " + std::to_string(static_cast<int>(secondsLeft + 0.5));
                ++running_;
                changed_.wait(lock, [&] { return load.ending.has_value(); });
                load.state = *load.ending ? "answered" : "unanswered";
                --running_;
                changed_.notify_all();
                return *load.ending;
            },
            [this, name](int code) {
                std::lock_guard lock(mutex_);
                loads_[name].state = "failed " + std::to_string(code);
            } };
    }
    void end(const std::string& name, bool answered)
    {
        std::lock_guard lock(mutex_);
        loads_[name].ending = answered;
        changed_.notify_all();
    }
    std::string state(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        return loads_[name].state;
    }
    // What the load came to once it is no longer in the state that begins with `from`.
    std::string after(const std::string& name, const std::string& from)
    {
        runMainUntil([&] { return !state(name).starts_with(from); }, 60);
        return state(name);
    }

private:
    struct Load {
        std::string state = "waiting";
        std::optional<bool> ending;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Load> loads_;
    int running_ = 0;
};

// Moves the virtual time on together with the scheduler's watcher, which sleeps while loads wait.
void passSeconds(double seconds)
{
    ASSERT_TRUE(runMainWithSleepers(seconds, 1)) << "the watcher did not sleep";
}

}

// A load waiting behind loads of its origin that are being answered is not timed out however long
// the queue, and starts with its whole time-out.
TEST(URLLoadSchedulerTest, ALoadBehindAnsweredLoadsOfItsOriginIsNotTimedOut)
{
    VirtualClock clock;
    Loads loads;
    URLLoadScheduler scheduler("test loads", 2, 1, 5, URLLoadScheduler::Timekeeping::Platform);
    for (auto name : { "a", "b", "c", "d" })
        scheduler.add(loads.make(name, "slow.example", 10));
    ASSERT_EQ(loads.after("a", "waiting"), "running 10");
    // Each answer takes 8 s: the last load waits 24 s in all, more than twice its time-out.
    for (auto [answering, next] : { std::pair { "a", "b" }, { "b", "c" }, { "c", "d" } }) {
        SCOPED_TRACE(next);
        passSeconds(8);
        EXPECT_EQ(loads.state(next), "waiting");
        loads.end(answering, true);
        EXPECT_EQ(loads.after(next, "waiting"), "running 10");
    }
    loads.end("d", true);
    EXPECT_EQ(loads.after("d", "running"), "answered");
}

// Behind a host that answers nothing a load still fails at its time-out: neither another origin's
// answers nor a load of its own origin that ended unanswered count as its origin moving.
TEST(URLLoadSchedulerTest, ALoadBehindAHostThatAnswersNothingFailsAtItsTimeOut)
{
    VirtualClock clock;
    Loads loads;
    URLLoadScheduler scheduler("test loads", 4, 1, 5, URLLoadScheduler::Timekeeping::Platform);
    for (auto name : { "silent 1", "silent 2", "silent 3" })
        scheduler.add(loads.make(name, "silent.example", 10));
    for (auto name : { "other 1", "other 2", "other 3" })
        scheduler.add(loads.make(name, "other.example", 10));
    ASSERT_EQ(loads.after("silent 1", "waiting"), "running 10");
    ASSERT_EQ(loads.after("other 1", "waiting"), "running 10");

    passSeconds(4);
    loads.end("silent 1", false);
    loads.end("other 1", true);
    EXPECT_EQ(loads.after("silent 2", "waiting"), "running 6");
    EXPECT_EQ(loads.after("other 2", "waiting"), "running 10");
    passSeconds(5.5);
    loads.end("other 2", true);
    EXPECT_EQ(loads.after("other 3", "waiting"), "running 10");
    EXPECT_EQ(loads.state("silent 3"), "waiting");
    // The last waiting load fails, and the watcher with nothing left to watch ends: no sleeper to
    // move the time with.
    RunLoop::main().runFor(1);
    EXPECT_EQ(loads.after("silent 3", "waiting"), "failed " + std::to_string(URLError::timedOut));
    loads.end("silent 2", false);
    loads.end("other 3", true);
}

// The watcher that fails waiting loads ends once none waits, however the last one left the queue,
// and not at the deadline of a load that has gone.
TEST(URLLoadSchedulerTest, TheTimeOutWatcherEndsWithTheQueue)
{
    enum class Leaves { Started, Withdrawn };
    for (auto leaves : { Leaves::Started, Leaves::Withdrawn }) {
        SCOPED_TRACE(leaves == Leaves::Started ? "started" : "withdrawn");
        Loads loads;
        URLLoadScheduler scheduler("test loads", 1, 1, 5);
        // A watcher that an earlier case left on a virtual clock looks at its queue again soon.
        ASSERT_TRUE(runMainUntil([] { return threadsNamed("URL time-outs") == 0; }, 60));
        scheduler.add(loads.make("first", "a.example", 1e9));
        auto ticket = scheduler.add(loads.make("second", "a.example", 1e9));
        ASSERT_TRUE(runMainUntil([&] { return threadsNamed("URL time-outs") == 1; }, 60));
        if (leaves == Leaves::Started) {
            loads.end("first", true);
            ASSERT_EQ(loads.after("second", "waiting"), "running 1000000000");
        } else
            ASSERT_TRUE(scheduler.withdraw(ticket));
        EXPECT_TRUE(runMainUntil([&] { return threadsNamed("URL time-outs") == 0; }, 60))
            << "the watcher outlived the queue";
    }
}

// Loads that run, fail, time out while waiting or are withdrawn from other threads at any of these
// moments, while the scheduler itself goes away, each end once: run or failed, or withdrawn and
// neither (the thread sanitizer's build checks the rest).
TEST(URLLoadSchedulerTest, LoadsWithdrawnFromOtherThreadsWhileTheSchedulerGoesEndOnce)
{
    constexpr int count = 400;
    std::atomic<int> ends[count] = {};
    std::atomic<bool> withdrawn[count] = {};
    {
        auto scheduler = std::make_unique<URLLoadScheduler>("test loads", 4, 2, 0.01);
        std::vector<URLLoadScheduler::Ticket> tickets(count);
        std::atomic<int> added = 0;
        std::thread withdrawing([&] {
            std::mt19937 random(7);
            for (int i = 0; i < count; ++i) {
                while (added.load() <= i)
                    std::this_thread::yield();
                if (random() % 3 == 0)
                    withdrawn[i] = scheduler->withdraw(tickets[i]);
            }
        });
        for (int i = 0; i < count; ++i) {
            double timeout = i % 4 == 0 ? 0 : i % 4 == 1 ? 0.001 * (i % 7) : 300;
            tickets[i] = scheduler->add({ origin("host" + std::to_string(i % 3) + ".example"), timeout,
                [&ends, i](double) {
                    ++ends[i];
                    std::this_thread::yield();
                    return i % 2 == 0;
                },
                [&ends, i](int) { ++ends[i]; } });
            ++added;
        }
        withdrawing.join();
    }
    EXPECT_TRUE(runMainUntil(
        [&] {
            for (int i = 0; i < count; ++i) {
                if (!withdrawn[i] && ends[i] == 0)
                    return false;
            }
            return true;
        },
        60));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(ends[i], withdrawn[i] ? 0 : 1) << i;
}
