#pragma once

#include "App/SimulatorCommand.h"

#include <vector>

// Commands for recording video: waiting until the screen shows something by name.
std::vector<SimulatorCommand> videoCommands();
