#pragma once

#include "App/SimulatorCommand.h"

// Shortcuts to the settings stack and the information screen, opened over the camera as the
// option strip's buttons open them.
std::vector<SimulatorCommand> settingsCommands();
