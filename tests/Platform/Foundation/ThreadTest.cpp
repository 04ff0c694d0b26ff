/*
 * Checks platform::Thread. A detached thread is not the main thread, can be named, and gets a
 * RunLoop of its own that runs work posted to it. runWithStack runs a function on a thread with at
 * least the requested stack, or returns false without running it. Results travel back through a
 * shared struct, because the detached thread cannot be joined.
 */
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>

using platform::RunLoop;
using platform::Thread;

TEST(Thread, ADetachedThreadHasARunLoopOfItsOwn)
{
    EXPECT_TRUE(Thread::isMainThread());
    // Shared through a shared_ptr because the detached thread may outlive this scope. `done` is
    // atomic because the main loop polls it; the other fields are read only after `done` is seen
    // true.
    struct Seen {
        std::atomic<bool> done = false;
        bool onMain = true;
        bool ownLoop = false;
        bool postedRan = false;
        std::string name;
    };
    auto seen = std::make_shared<Seen>();
    ASSERT_TRUE(Thread::detach([seen] {
        Thread::setName("geotag refresh thread");
        seen->name = Thread::name();
        seen->onMain = Thread::isMainThread();
        auto& loop = RunLoop::current();
        // True only if this thread's loop differs from the main one, reports itself current, and
        // the main loop does not report current here.
        seen->ownLoop = &loop != &RunLoop::main() && loop.isCurrent() && !RunLoop::main().isCurrent();
        loop.post([seen] { seen->postedRan = true; });
        // The thread turns its own loop, for up to 5 seconds, until the task it posted has run.
        loop.runUntil([seen] { return seen->postedRan; }, 5);
        seen->done = true;
    }));
    ASSERT_TRUE(pelmo::test::runMainUntil([seen] { return seen->done.load(); }));
    EXPECT_FALSE(seen->onMain);
    EXPECT_TRUE(seen->ownLoop);
    EXPECT_TRUE(seen->postedRan);
    EXPECT_EQ(seen->name, "geotag refresh thread");
}

TEST(Thread, RunWithStackGivesTheStackAskedForOrSaysItCouldNot)
{
    std::size_t stackSize = 0;
    ASSERT_TRUE(Thread::runWithStack(3 * 1024 * 1024, [&] {
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        void* lowest = nullptr;
        pthread_attr_getstack(&attributes, &lowest, &stackSize);
        pthread_attr_destroy(&attributes);
    }));
    // Accepts up to 64 KiB less than requested: 3 MiB is 3145728 bytes, so the floor is 3080192.
    EXPECT_GE(stackSize, 3u * 1024 * 1024 - 64 * 1024);

    // More than the address space holds.
    auto ran = false;
    // 2^62 bytes: runWithStack has to refuse and never call the function.
    EXPECT_FALSE(Thread::runWithStack(std::size_t(1) << 62, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}
