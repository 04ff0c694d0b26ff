#pragma once

#include "App/SimulatorCommand.h"

// Opens the photo editor's fill-flash or rotate tool straight on the newest photo, the way the
// editor pushes them, for scripts that show or check the tools on their own.
std::vector<SimulatorCommand> flashRotateCommands();
