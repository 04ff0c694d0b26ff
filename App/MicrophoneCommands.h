#pragma once

#include "App/SimulatorCommand.h"

// What the handset's microphone hears: silence, a steady tone or the sound of a file.
std::vector<SimulatorCommand> microphoneCommands();
