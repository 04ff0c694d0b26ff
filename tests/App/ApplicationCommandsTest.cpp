/*
 * Launches the shared application, loads the main interface's delegate and drives them through the
 * simulator's commands, checking the memory warning and how the geotag refresh takes a location
 * fix. The destructor stops the geotag timer, runs the main loop until the delegate's thread is
 * idle, then drops the delegate and resets the application, the current GL context and the main
 * run loop, so each test starts anew.
 */
#include "App/MainInterface.h"
#include "App/Simulator.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/GL/GLContext.h"
#include "Platform/UI/Application.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <sstream>

namespace {

// The launched application, driven through the simulator's commands.
class ApplicationCommandsTest : public testing::Test {
protected:
    ApplicationCommandsTest() { platform::Application::shared().launch(); }
    ~ApplicationCommandsTest() override
    {
        delegate->stopGeoTagTimer();
        // Waits for the delegate's thread to finish before the resets below, which would otherwise
        // run while it is still active.
        EXPECT_TRUE(pelmo::test::runMainUntil([this] { return !delegate->mIsThreadActive(); }));
        delegate.reset();
        platform::Application::reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
        platform::RunLoop::resetMain();
    }

    bool run(const std::string& line) { return simulator.execute(line); }

    // Declared before the delegate, and members are built in declaration order, so the home exists
    // when MainInterface::load runs.
    TestHome home;
    std::shared_ptr<PelmoAppDelegate> delegate = MainInterface::load();
    std::ostringstream out;
    Simulator simulator { out };
};

TEST_F(ApplicationCommandsTest, MemoryPostsTheMemoryWarning)
{
    int warnings = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Application::DidReceiveMemoryWarningNotification, &platform::Application::shared(),
        [&](const auto&) { ++warnings; });
    EXPECT_TRUE(run("memory"));
    EXPECT_EQ(warnings, 1);
}

TEST_F(ApplicationCommandsTest, AFixGivenRightAfterTheRefreshStartsReachesIt)
{
    // Before a refresh starts nothing takes the fix, and the command reports that rather than
    // failing.
    EXPECT_TRUE(run("location 1 2"));
    EXPECT_EQ(out.str(), "nothing listens for the location now (geotag start begins a refresh)\n");

    out.str("");
    EXPECT_TRUE(run("geotag start"));
    EXPECT_TRUE(run("location 48.8566 2.3522"));
    // The fix is applied on the delegate's thread, so the status is read only once that thread is
    // idle.
    EXPECT_TRUE(pelmo::test::runMainUntil([this] { return !delegate->mIsThreadActive(); }));
    EXPECT_TRUE(run("geotag status"));
    EXPECT_EQ(out.str(), "refresh idle, access allowed, location 48.8566 2.3522\n");
}

}
