#pragma once

#include "App/SimulatorCommand.h"

// The handset's camera and motion: what the cameras see, which cameras there are, a session
// failure, and how the handset is held or moved.
std::vector<SimulatorCommand> cameraCommands();
