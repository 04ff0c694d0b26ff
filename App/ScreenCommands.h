#pragma once

#include "App/SimulatorCommand.h"

// What a person does on the screen and sees of it: taps, two-finger pinches and drags, alert
// buttons, typing, sliders, the view tree and screenshots.
std::vector<SimulatorCommand> screenCommands();
