#pragma once

#include "App/SimulatorCommand.h"

// The service account screens, opened over the camera as the share screens open them.
std::vector<SimulatorCommand> accountsCommands();
