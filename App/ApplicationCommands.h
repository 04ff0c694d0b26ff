#pragma once

#include "App/SimulatorCommand.h"

// The world around the application: its life-cycle events, the audio session, URLs, positions,
// time passing, the library on disk, quitting.
std::vector<SimulatorCommand> applicationCommands();
