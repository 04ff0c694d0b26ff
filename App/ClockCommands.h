#pragma once

#include "App/SimulatorCommand.h"

#include <vector>

// Commands for the run loop's clock: holding it, so that a screen caught while it moves is caught
// at an exact time of its animations, whatever the machine's speed.
std::vector<SimulatorCommand> clockCommands();
