#include "App/GeotagCommands.h"

#include "App/Simulator.h"
#include "App/StandInService.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Reachability.h"

#include <memory>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

constexpr std::string_view geocoderScript = "geocoder-standin.py";

std::unique_ptr<StandInService>& runningGeocoder()
{
    static std::unique_ptr<StandInService> geocoder;
    return geocoder;
}

// The setting keeps the stopped service's address, so that a search then fails as it does when
// the service cannot be reached.
bool geocoder(Simulator& simulator, const Arguments& arguments)
{
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    auto& running = runningGeocoder();
    if (what == "stop") {
        running.reset();
        simulator.out() << "the geocoding service stopped\n";
        return true;
    }
    if (what != "start")
        return simulator.fail("usage: geocoder start|stop");
    if (!running)
        running = StandInService::start(geocoderScript);
    if (!running)
        return simulator.fail(
            "the geocoding stand-in did not start (" + StandInService::scriptPath(geocoderScript).string() + ")");
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(running->address()), VKSettingsKeys::GeocodingServiceURL);
    simulator.out() << "geocoding service at " << running->address() << "\n";
    return true;
}

bool network(Simulator& simulator, const Arguments& arguments)
{
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    if (what != "on" && what != "off")
        return simulator.fail("usage: network on|off");
    platform::Reachability::shared().setOverride(
        what == "on" ? platform::NetworkStatus::ReachableViaWiFi : platform::NetworkStatus::NotReachable);
    return true;
}

}

std::vector<SimulatorCommand> geotagCommands()
{
    return {
        { "geocoder", "start|stop",
            "run the stand-in geocoding service on 127.0.0.1 and point the setting at it, or stop it", geocoder },
        { "network", "on|off", "the handset has a network connection, or none", network },
    };
}
