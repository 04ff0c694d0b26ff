#pragma once

#include "App/SimulatorCommand.h"

// The handset's photo album: files put into it by hand, for the browser to import, and what is
// in it, such as the browser's exports.
std::vector<SimulatorCommand> albumCommands();
