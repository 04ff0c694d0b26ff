#pragma once

#include "App/SimulatorCommand.h"

// Opens a library photo in the photo editor, as the browser does.
std::vector<SimulatorCommand> editorCommands();
