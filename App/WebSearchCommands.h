#pragma once

#include "App/SimulatorCommand.h"

// What the web image search reaches outside the handset: the image search service, played by
// the stand-in on 127.0.0.1.
std::vector<SimulatorCommand> webSearchCommands();
