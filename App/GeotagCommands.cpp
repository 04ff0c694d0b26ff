/*
 * Provides commands that control what the geotag screen reaches beyond the handset. The geocoder
 * and tiles commands start or stop a local service script and write its address into the setting
 * the application reads. The network command forces the reachability status. Each service's
 * StandIn record is shared by every call of its command, so a running service outlives the command
 * that started it and is released by stop.
 */
#include "App/GeotagCommands.h"

#include "App/Simulator.h"
#include "App/StandInService.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/MapTiles.h"

#include <memory>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

// A stand-in service of scripts/ that the simulator runs while asked to, with the setting that
// points the application at it.
struct StandIn {
    std::string_view script;
    std::string_view name;
    std::string_view settingKey;
    // Added to the service's address to make the setting's value.
    std::string_view addressSuffix;
    std::unique_ptr<StandInService> running;
};

StandIn& geocoderStandIn()
{
    // Function-local statics keep each record, and with it the running service, alive from one
    // command to the next; the empty suffix makes the setting the bare address.
    static StandIn geocoder { "geocoder-standin.py", "geocoding service", VKSettingsKeys::GeocodingServiceURL, "", {} };
    return geocoder;
}

StandIn& tileStandIn()
{
    // The suffix turns the service's address into a tile URL template: the address followed by
    // /{z}/{x}/{y}.png.
    static StandIn tiles { "tile-standin.py", "map tile server", platform::MapTiles::ServerURLKey, "/{z}/{x}/{y}.png",
        {} };
    return tiles;
}

// The setting keeps the stopped service's address, so that the application then fails as it does
// when the service cannot be reached.
bool runStandIn(Simulator& simulator, StandIn& standIn, const Arguments& arguments, const std::string& command)
{
    // Anything but exactly one argument becomes the empty word and ends at the usage message.
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    if (what == "stop") {
        standIn.running.reset();
        simulator.out() << "the " << standIn.name << " stopped\n";
        return true;
    }
    if (what != "start")
        return simulator.fail("usage: " + command + " start|stop");
    // A start while the service is running reuses it, so its address stays the same; the setting
    // is still written again.
    if (!standIn.running)
        standIn.running = StandInService::start(standIn.script);
    if (!standIn.running)
        return simulator.fail("the " + std::string(standIn.name) + " stand-in did not start ("
            + StandInService::scriptPath(standIn.script).string() + ")");
    const std::string address = standIn.running->address() + std::string(standIn.addressSuffix);
    platform::UserDefaults::standard().setObjectForKey(platform::Value(address), standIn.settingKey);
    simulator.out() << standIn.name << " at " << address << "\n";
    return true;
}

bool geocoder(Simulator& simulator, const Arguments& arguments)
{
    return runStandIn(simulator, geocoderStandIn(), arguments, "geocoder");
}

bool tiles(Simulator& simulator, const Arguments& arguments)
{
    return runStandIn(simulator, tileStandIn(), arguments, "tiles");
}

bool network(Simulator& simulator, const Arguments& arguments)
{
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    if (what != "on" && what != "off")
        return simulator.fail("usage: network on|off");
    // Sets an override of the reachability status: on reports a Wi-Fi connection, off reports no
    // connection.
    platform::Reachability::shared().setOverride(
        what == "on" ? platform::NetworkStatus::ReachableViaWiFi : platform::NetworkStatus::NotReachable);
    return true;
}

}

std::vector<SimulatorCommand> geotagCommands()
{
    return {
        { "geocoder", "start|stop",
            "run the stand-in geocoding service on 127.0.0.1 and point the setting at it, or stop it",
            { "geocoder start", "geocoder stop" }, geocoder },
        { "tiles", "start|stop",
            "run the stand-in map tile server on 127.0.0.1 and point the setting at it, or stop it",
            { "tiles start", "tiles stop" }, tiles },
        { "network", "on|off", "the handset has a network connection, or none", { "network off", "network on" },
            network },
    };
}
