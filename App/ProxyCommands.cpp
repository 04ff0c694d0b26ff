/*
 * Provides the proxy command, which starts a local proxy script and routes the application's
 * requests through it by setting http_proxy and https_proxy to its address. On stop it unsets both
 * variables and releases the service. The service's owner is a function-local static, so it lives
 * between commands and a repeated start reuses it.
 */
#include "App/ProxyCommands.h"

#include "App/Simulator.h"
#include "App/StandInService.h"

#include <cstdlib>
#include <memory>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

constexpr const char* proxyVariables[] = { "http_proxy", "https_proxy" };

std::unique_ptr<StandInService>& runningProxy()
{
    static std::unique_ptr<StandInService> proxy;
    return proxy;
}

// The application's requests find their proxy in the environment, as on a machine set up for
// one; it is changed here between commands, while no request of the simulator's is on its way.
bool proxy(Simulator& simulator, const Arguments& arguments)
{
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    auto& running = runningProxy();
    if (what == "stop") {
        for (const char* variable : proxyVariables)
            unsetenv(variable);
        running.reset();
        simulator.out() << "requests go straight to their servers\n";
        return true;
    }
    if (what != "start")
        return simulator.fail("usage: proxy start|stop");
    if (!running)
        running = StandInService::start("proxy-standin.py");
    if (!running)
        return simulator.fail(
            "the proxy stand-in did not start (" + StandInService::scriptPath("proxy-standin.py").string() + ")");
    for (const char* variable : proxyVariables)
        setenv(variable, running->address().c_str(), 1);
    simulator.out() << "requests go through the proxy at " << running->address()
                    << ", which asks for a login (any name, any password but \"wrong\")\n";
    return true;
}

}

std::vector<SimulatorCommand> proxyCommands()
{
    return {
        { "proxy", "start|stop",
            "send the application's requests through a stand-in proxy on 127.0.0.1 that asks for a login, or not",
            { "proxy start", "proxy stop" }, proxy },
    };
}
