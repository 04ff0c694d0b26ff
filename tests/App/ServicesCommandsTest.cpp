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
// what the stand-in found wrong with it (here: an unsigned request). Without a code the command
// lists the services and their codes; a code the service does not know is refused, and so never
// spends an answer.
TEST(ServicesCommands, FailAndLog)
{
    TestHome home;
    std::ostringstream out;
    Simulator simulator(out);
    ASSERT_TRUE(simulator.execute("services local"));
    const std::pair<const char*, const char*> refused[] = {
        { "services fail nosuchservice 503",
            "error: the stand-ins know no service \"nosuchservice\"; they play facebook, flickr, google, picasa, "
            "youtube, twitter, twitpic, twitvid\n" },
        { "services fail twitter bogus",
            "error: the twitter stand-in knows no failure \"bogus\"; its codes: 401, 403, ratelimit, 304, 503, "
            "malformed, hold, cut, pass (services fail twitter says what each does)\n" },
        { "services fail facebook 32x",
            "error: the facebook stand-in knows no failure \"32x\"; its codes: NUMBER, "
            "hold, silent, pass (services fail facebook says what each does)\n" },
    };
    for (const auto& [line, message] : refused) {
        out.str("");
        EXPECT_FALSE(simulator.execute(line)) << line;
        EXPECT_EQ(out.str(), message) << line;
    }
    out.str("");
    ASSERT_TRUE(simulator.execute("services fail twitvid"));
    EXPECT_TRUE(
        out.str().starts_with("twitvid:\n  fail       authentication with Twitter failed\n  1001       refused: "))
        << out.str();
    out.str("");
    ASSERT_TRUE(simulator.execute("services fail"));
    EXPECT_NE(out.str().find("\nyoutube:\n  401        the call finds its token expired\n"), std::string::npos)
        << out.str();
    ASSERT_TRUE(simulator.execute("services fail facebook 321"));
    ASSERT_TRUE(simulator.execute("services fail twitter 503"));
    out.str("");
    ASSERT_TRUE(simulator.execute("services log"));
    EXPECT_EQ(out.str(), "");
    ASSERT_TRUE(simulator.execute("services public"));
    EXPECT_FALSE(simulator.execute("services log"));
}
