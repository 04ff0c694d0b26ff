#pragma once

#include <functional>
#include <string>
#include <vector>

class Simulator;

// One command of the simulator. A group of commands is a table of these in a file of its own
// (ApplicationCommands.cpp, ScreenCommands.cpp, ...) that Simulator.cpp lists.
struct SimulatorCommand {
    std::string name;
    // What follows the name, for the help: "LABEL | X Y".
    std::string arguments;
    std::string help;
    // False when the command could not do what was asked; it has said why.
    std::function<bool(Simulator& simulator, const std::vector<std::string>& arguments)> run;
};
