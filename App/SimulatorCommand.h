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
    // Whole lines as a person types them, for `help NAME`: at least one for every form of the
    // arguments.
    std::vector<std::string> examples;
    // False when the command could not do what was asked; it has said why.
    std::function<bool(Simulator& simulator, const std::vector<std::string>& arguments)> run;
};
