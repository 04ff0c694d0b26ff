#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

using platform::RunLoop;
using platform::Thread;

TEST(Thread, ADetachedThreadHasARunLoopOfItsOwn)
{
    EXPECT_TRUE(Thread::isMainThread());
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
        seen->ownLoop = &loop != &RunLoop::main() && loop.isCurrent() && !RunLoop::main().isCurrent();
        loop.post([seen] { seen->postedRan = true; });
        loop.runUntil([seen] { return seen->postedRan; }, 5);
        seen->done = true;
    }));
    ASSERT_TRUE(pelmo::test::runMainUntil([seen] { return seen->done.load(); }));
    EXPECT_FALSE(seen->onMain);
    EXPECT_TRUE(seen->ownLoop);
    EXPECT_TRUE(seen->postedRan);
    EXPECT_EQ(seen->name, "geotag refresh thread");
}
