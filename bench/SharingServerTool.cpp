// Runs the WiFi sharing servers over a home folder until interrupted, sharing every numbered
// media folder of its Documents, so that a script can load them beside other servers (and so
// that they can be tried by hand):
//   SharingServerTool HOME [WEB-PORT|-] [FTP-PORT|-] [WEB-CONNECTIONS-PER-CLIENT]
// A load generator runs all its connections from one address, where browsers come from several:
// the last argument lets one address have more than a browser's share (16) of the 64.
#include "Classes/Share/VKSharingServers.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/FolderSharedMedia.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

}

int main(int argc, char** argv)
{
    if (argc < 2 || !platform::Paths::setHome(argv[1])) {
        std::fputs("usage: SharingServerTool HOME [WEB-PORT|-] [FTP-PORT|-] [WEB-CONNECTIONS-PER-CLIENT]\n", stderr);
        return 2;
    }
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    // The web server allocates and frees a reply's worth of memory for every request; without
    // this the allocator hands the top of the heap back to the system after each one and faults
    // it in again for the next.
    ::mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    auto servers = VKSharingServers::shared();
    servers->setSharedMedia(std::make_shared<pelmo::bench::FolderSharedMedia>(platform::Paths::documentsDirectory()));
    std::string web = argc > 2 ? argv[2] : "0";
    std::string ftp = argc > 3 ? argv[3] : "-";
    if (web != "-") {
        clients::HTTPServer::Limits limits;
        if (argc > 4)
            limits.maxConnectionsPerAddress = static_cast<std::size_t>(std::atoi(argv[4]));
        auto port = servers->startWebServer(limits);
        if (!port)
            return 1;
        std::printf("web %u\n", *port);
    }
    if (ftp != "-") {
        auto port = servers->startFtpServer(static_cast<std::uint16_t>(std::atoi(ftp.c_str())));
        if (!port)
            return 1;
        std::printf("ftp %u\n", *port);
    }
    std::printf("address %s\n", VKSharingServers::sharingAddress().value_or("none").c_str());
    std::fflush(stdout);
    while (!stopRequested)
        platform::RunLoop::main().runFor(0.2);
    return 0;
}
