/*
 * Checks that the `wifi` and `ftp` commands start and stop the shared web and FTP sharing servers
 * and print where each can be reached. A port number out of range is refused and leaves both
 * servers stopped.
 */
#include "App/Simulator.h"

#include "Classes/Share/VKSharingServers.h"
#include "Support/TestHome.h"

#include <regex>
#include <sstream>

TEST(SharingCommands, StartAndStopBothServersAndTellWhereToFindThem)
{
    TestHome home;
    std::ostringstream out;
    Simulator simulator(out);
    // Listening on localhost keeps the test off any outside network interface.
    VKSharingServers::shared()->setListeningAddress("localhost");
    EXPECT_TRUE(simulator.execute("wifi"));
    EXPECT_TRUE(simulator.execute("ftp start 0"));
    EXPECT_TRUE(VKSharingServers::shared()->isWebServerRunning());
    EXPECT_TRUE(VKSharingServers::shared()->isFtpServerRunning());
    EXPECT_TRUE(simulator.execute("wifi stop"));
    EXPECT_TRUE(simulator.execute("ftp stop"));
    // 70000 does not fit in a 16-bit port number, so the command fails and neither server is
    // started again.
    EXPECT_FALSE(simulator.execute("ftp start 70000"));
    EXPECT_FALSE(VKSharingServers::shared()->isWebServerRunning());
    EXPECT_FALSE(VKSharingServers::shared()->isFtpServerRunning());
    // Matches the four messages in the order the commands ran; the address and port in each are
    // matched loosely because they depend on the machine and the port chosen.
    EXPECT_TRUE(std::regex_search(out.str(),
        std::regex("WiFi sharing at http://[0-9.]+:[0-9]+/\nFTP sharing at ftp://[0-9.]+:[0-9]+/\n"
                   "WiFi sharing stopped\nFTP sharing stopped\n")))
        << out.str();
}
