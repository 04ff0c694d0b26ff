#pragma once

#include "App/SimulatorCommand.h"

// The web view on its own: a page opened over the camera in a plain screen with a Done button,
// and the stand-in pages of scripts/ (a product page, a sign-in form, a page that leads back into
// the application) to open in it.
std::vector<SimulatorCommand> webViewCommands();
