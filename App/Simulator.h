#pragma once

#include "App/ScreenNames.h"
#include "App/SimulatorCommand.h"

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Drives the launched application the way a person and the world around the handset would:
// commands from a terminal or a script file, one a line, words separated by blanks, a word with
// blanks between double quotes, "#" starting a comment. Commands run on the main thread, and the
// run loop turns between them.
class Simulator {
public:
    explicit Simulator(std::ostream& out);

    // A command whose name is already taken is refused, with a message naming it, and the answer
    // is false: a table never silently replaces another table's command.
    [[nodiscard]] bool addCommands(std::vector<SimulatorCommand> commands);
    // False when the built-in tables clash; the simulator must not start then.
    bool commandsAreUnique() const { return commandsAreUnique_; }
    // False for an unknown command or one that failed.
    bool execute(const std::string& line);
    // Every line of the file, each echoed first; a failure names the line. Answers whether all of
    // them worked; a file that cannot be read (a folder) is a failure.
    bool runScript(const std::filesystem::path& script);
    // Lines from the terminal until "quit" or the end of the input; answers whether the last
    // command worked. The input is read on a thread that may outlive the simulator, so it must
    // live as long as the program (standard input).
    bool runInteractive(std::istream& in);

    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    std::ostream& out() { return out_; }
    // Says what went wrong and answers false, for commands to return.
    bool fail(const std::string& message);
    // Says that nothing of that kind has the name, and lists the names of that kind on the screen.
    bool failNoName(const std::string& message, ScreenNames::Kind kind);

    static std::vector<std::string> splitWords(const std::string& line);
    // The whole word as a decimal number, or nothing.
    static std::optional<double> number(const std::string& word);

private:
    void prompt();
    // The short help shown when a person starts typing: every command's name, a few lines.
    void printCommandNames();
    // Every command with its arguments, or one command explained with examples.
    bool help(const std::vector<std::string>& arguments);
    void printHelp();
    void explain(const SimulatorCommand& command);

    std::ostream& out_;
    std::map<std::string, SimulatorCommand> commands_;
    std::vector<std::string> order_;
    bool quitRequested_ = false;
    bool lastSucceeded_ = true;
    bool commandsAreUnique_ = true;
    // Where the command running came from, when a script: "line 3: ".
    std::string scriptLine_;
};
