#pragma once

#include "App/SimulatorCommand.h"

#include <memory>

class RootViewController;

// Shortcuts to the settings stack and the information screen, opened over the camera as the
// option strip's buttons open them.
std::vector<SimulatorCommand> settingsCommands();

// The camera screen when nothing covers it; otherwise nothing, and the simulator has said why.
std::shared_ptr<RootViewController> uncoveredCamera(Simulator& simulator);
