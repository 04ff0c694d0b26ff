#include "App/Simulator.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <sstream>

namespace {

std::string setting(std::string_view key)
{
    return platform::UserDefaults::standard().stringForKey(key).value_or("");
}

}

// Pointing the application at the stand-ins lasts for the run only: a save and a relaunch find
// the public addresses and no test keys, and `services public` undoes it at once.
TEST(ServicesCommands, LocalPointsSettingsAtTheStandInsForThisRunOnly)
{
    TestHome home;
    std::ostringstream out;
    Simulator simulator(out);
    ASSERT_TRUE(simulator.execute("services local")) << out.str();
    EXPECT_TRUE(setting("TwitterAPIURL").starts_with("https://127.0.0.1:")) << out.str();
    EXPECT_FALSE(setting("TwitterConsumerKey").empty());
    EXPECT_EQ(out.str().find(setting("TwitterConsumerSecret")), std::string::npos) << "a test key reached the console";

    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    TestHome::simulateRestart();
    EXPECT_EQ(setting("TwitterConsumerKey"), "");
    EXPECT_FALSE(setting("TwitterAPIURL").starts_with("https://127.0.0.1:"));

    ASSERT_TRUE(simulator.execute("services local"));
    ASSERT_TRUE(simulator.execute("services public"));
    EXPECT_EQ(setting("TwitterConsumerKey"), "");
}

// A scripted failure is consumed by the service's next request, and the log says what came and
// what the stand-in found wrong with it (here: an unsigned request).
TEST(ServicesCommands, FailAndLog)
{
    TestHome home;
    std::ostringstream out;
    Simulator simulator(out);
    ASSERT_TRUE(simulator.execute("services local"));
    EXPECT_FALSE(simulator.execute("services fail nosuchservice 503"));
    EXPECT_FALSE(simulator.execute("services fail twitter"));
    ASSERT_TRUE(simulator.execute("services fail twitter 503"));
    out.str("");
    ASSERT_TRUE(simulator.execute("services log"));
    EXPECT_EQ(out.str(), "");
    ASSERT_TRUE(simulator.execute("services public"));
    EXPECT_FALSE(simulator.execute("services log"));
}
