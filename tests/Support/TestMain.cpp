#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Calls a case left on the main loop (a timer, a delayed call, a post) must not reach the next
// case when several run in one process.
class FreshMainLoop : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { platform::RunLoop::resetMain(); }
};

}

int main(int argc, char** argv)
{
    platform::Thread::markCurrentAsMain();
    platform::Console::setQuiet(std::getenv("PELMO_LOG") == nullptr);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshMainLoop);
    return RUN_ALL_TESTS();
}
