#pragma once

#include "App/SimulatorCommand.h"

// What the geotag screen reaches outside the handset: the geocoding service, played by the
// stand-in on 127.0.0.1, and whether the network is there at all.
std::vector<SimulatorCommand> geotagCommands();
