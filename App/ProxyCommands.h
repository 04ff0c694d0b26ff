#pragma once

#include "App/SimulatorCommand.h"

#include <vector>

// Commands for the network between the handset and the services: a proxy that asks for a login.
std::vector<SimulatorCommand> proxyCommands();
