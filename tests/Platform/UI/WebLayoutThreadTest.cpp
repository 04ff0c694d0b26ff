#include "Platform/UI/WebLayoutThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using platform::WebLayoutThread;

namespace {

// Jobs posted faster than they run, each overrunning a budget of nothing with others waiting
// behind it: every job runs once, never more than one thread is left to finish alone, and those
// left end once their job has.
TEST(WebLayoutThreadTest, EveryJobRunsOnceWhileOverrunningOnesAreLeftAlone)
{
    auto& thread = WebLayoutThread::shared();
    ASSERT_TRUE(thread.start());
    thread.setStepBudget({});
    constexpr int jobs = 300;
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<int> ran = std::vector<int>(jobs);
        int done = 0;
        int mostStrays = 0;
        bool firstLeftAlone = false;
    };
    auto seen = std::make_shared<Seen>();
    for (int job = 0; job < jobs; ++job) {
        thread.post(
            [seen, job, &thread] {
                // The first holds its thread until it is left alone, as a layout that runs away would.
                for (int wait = 0; job == 0 && wait < 6000 && thread.strays() == 0; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const int strays = thread.strays();
                std::this_thread::sleep_for(std::chrono::microseconds(job % 7 == 0 ? 2000 : 50));
                std::lock_guard lock(seen->mutex);
                ++seen->ran[job];
                ++seen->done;
                if (job == 0)
                    seen->firstLeftAlone = strays == 1;
                seen->mostStrays = std::max(seen->mostStrays, strays);
                seen->changed.notify_all();
            },
            job % 5 == 4 ? WebLayoutThread::Turn::First : WebLayoutThread::Turn::Last);
    }
    {
        std::unique_lock lock(seen->mutex);
        ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(120), [&] { return seen->done == jobs; }));
        EXPECT_EQ(std::count(seen->ran.begin(), seen->ran.end(), 1), jobs);
        EXPECT_TRUE(seen->firstLeftAlone);
        EXPECT_LE(seen->mostStrays, 1) << "one thread at a time is left alone";
    }
    for (int wait = 0; wait < 12000 && thread.strays() > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(thread.strays(), 0);
    thread.setStepBudget(WebLayoutThread::defaultStepBudget);
}

}
