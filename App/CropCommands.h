#pragma once

#include "App/SimulatorCommand.h"

// The crop tool opened on the newest photo, as the photo editor opens it.
std::vector<SimulatorCommand> cropCommands();
