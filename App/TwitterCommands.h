#pragma once

#include "App/SimulatorCommand.h"

// Opens the Twitter screen over the camera, to sign in and out.
std::vector<SimulatorCommand> twitterCommands();
