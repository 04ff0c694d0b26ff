#pragma once

#include "App/SimulatorCommand.h"

// WiFi and FTP sharing of the library, started and stopped by hand as the browser's switches will.
std::vector<SimulatorCommand> sharingCommands();
