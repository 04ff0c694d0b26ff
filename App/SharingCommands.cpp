/*
 * Provides the "wifi" and "ftp" commands, which start or stop the shared sharing servers and print
 * the address a browser or FTP client should use. Each handler checks its words, calls the servers
 * object, and then either writes a line or returns the simulator's failure. The host in the
 * printed address is the one the servers report, or the loopback address when they report none.
 */
#include "App/SharingCommands.h"

#include "App/Simulator.h"
#include "Classes/Share/VKSharingServers.h"

#include <cstdlib>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

std::string address()
{
    // With no network address known, the loopback address still makes the printed line a usable
    // address on this machine.
    return VKSharingServers::sharingAddress().value_or("127.0.0.1");
}

bool wifi(Simulator& simulator, const Arguments& arguments)
{
    auto servers = VKSharingServers::shared();
    if (arguments.size() == 1 && arguments[0] == "stop") {
        servers->stopWebServer();
        simulator.out() << "WiFi sharing stopped\n";
        return true;
    }
    // Only no words or exactly "start" reach the start below; "wifi start now" or any other word
    // is refused.
    if (!arguments.empty() && !(arguments.size() == 1 && arguments[0] == "start"))
        return simulator.fail("usage: wifi [start|stop]");
    auto port = servers->startWebServer();
    if (!port)
        return simulator.fail("WiFi sharing could not start");
    // Flushed at once: a script goes on waiting while someone points a browser at this address.
    simulator.out() << "WiFi sharing at http://" << address() << ":" << *port << "/" << std::endl;
    return true;
}

bool ftp(Simulator& simulator, const Arguments& arguments)
{
    auto servers = VKSharingServers::shared();
    if (arguments.size() == 1 && arguments[0] == "stop") {
        servers->stopFtpServer();
        simulator.out() << "FTP sharing stopped\n";
        return true;
    }
    if (arguments.size() > 2 || (!arguments.empty() && arguments[0] != "start"))
        return simulator.fail("usage: ftp [start [PORT]|stop]");
    // Without a PORT the servers' own FTP port is used. The range check below keeps the cast to 16
    // bits from wrapping: 70000 is refused rather than becoming 4464.
    int port = arguments.size() == 2 ? std::atoi(arguments[1].c_str()) : VKSharingServers::ftpPort;
    if (port < 0 || port > 65535)
        return simulator.fail("usage: ftp [start [PORT]|stop]");
    auto listening = servers->startFtpServer(static_cast<std::uint16_t>(port));
    if (!listening)
        return simulator.fail("FTP sharing could not start");
    // The port printed is the one startFtpServer answers, not the one asked for.
    simulator.out() << "FTP sharing at ftp://" << address() << ":" << *listening << "/" << std::endl;
    return true;
}

}

std::vector<SimulatorCommand> sharingCommands()
{
    return {
        { "wifi", "[start|stop]", "share the library with browsers on the network, or stop", { "wifi", "wifi stop" },
            wifi },
        { "ftp", "[start [PORT]|stop]", "share the library with FTP clients (port 20000), or stop",
            { "ftp", "ftp start 2121", "ftp stop" }, ftp },
    };
}
