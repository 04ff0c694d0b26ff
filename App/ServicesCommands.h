#pragma once

#include "App/SimulatorCommand.h"

// The web services the sharing screens reach, played by the stand-in server on 127.0.0.1 for one
// run: start it and point the settings there, go back to the public services, script a failure,
// and read what the stand-ins received.
std::vector<SimulatorCommand> servicesCommands();
