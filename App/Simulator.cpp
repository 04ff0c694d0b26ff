/*
 * Holds every command in one map, reads lines from a script file or the terminal, splits them into
 * words and runs the matching command on the main thread. The constructor adds each group's table
 * in turn, and order_ keeps that order for the help listings, since the map itself is sorted by
 * name. execute lets screen slides end, lays out the key window, runs the command and then turns
 * the run loop once so that what it posted happens. runScript and runInteractive only feed lines
 * to execute. fail writes every error, prefixed with the script line while a script runs.
 */
#include "App/Simulator.h"

#include "App/AccountsCommands.h"
#include "App/AlbumCommands.h"
#include "App/ApplicationCommands.h"
#include "App/CameraCommands.h"
#include "App/ClockCommands.h"
#include "App/CropCommands.h"
#include "App/EditorCommands.h"
#include "App/FlashRotateCommands.h"
#include "App/GeotagCommands.h"
#include "App/MicrophoneCommands.h"
#include "App/ProxyCommands.h"
#include "App/ScreenCommands.h"
#include "App/ServicesCommands.h"
#include "App/SettingsCommands.h"
#include "App/SharingCommands.h"
#include "App/TwitterCommands.h"
#include "App/VideoCommands.h"
#include "App/WebSearchCommands.h"
#include "App/WebViewCommands.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/Window.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>

namespace {

// A long watchdog for a loop that waits on a person.
constexpr double waitForInput = 3600.0;

// A person lets a screen finish sliding in before touching it, but may look at it or wait while
// it slides; the clock's commands leave the screen alone.
bool waitsForSlides(const std::string& command)
{
    return command != "wait" && command != "screenshot" && command != "clock";
}

// Help lines are wrapped to fit a terminal of 80 columns.
constexpr std::size_t helpWidth = 78;

// Greedy wrapping: a word joins the current line unless that would pass width. With width 10 and
// "ab cdefg hij", "ab cdefg" is 8 long and adding " hij" makes 12, so "hij" opens a second line. A
// word longer than width gets a line of its own. Empty text answers one empty line.
std::vector<std::string> wrapped(const std::string& text, std::size_t width)
{
    std::vector<std::string> lines(1);
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // The emptiness test keeps an overlong first word from leaving an empty line in front of
        // it.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
    }
    return lines;
}

// Done before every composition on the handset, so before anyone looks for a view here.
void layOut(platform::View& view)
{
    // The parent is laid out first, then its subviews depth first.
    view.layoutIfNeeded();
    const auto subviews = view.subviews();
    for (const auto& subview : subviews)
        layOut(*subview);
}

}

Simulator::Simulator(std::ostream& out)
    : out_(out)
{
    // help is a table of its own added first, so it heads both listings, and a group that also
    // names a command "help" is reported as a duplicate.
    std::vector<SimulatorCommand> help { { "help", "[COMMAND]",
        "list every command, or explain one with its arguments and examples", { "help", "help tap" },
        [](Simulator& simulator, const std::vector<std::string>& arguments) { return simulator.help(arguments); } } };
    for (auto& table : { help, screenCommands(), applicationCommands(), cameraCommands(), microphoneCommands(),
             sharingCommands(), editorCommands(), flashRotateCommands(), cropCommands(), videoCommands(),
             albumCommands(), geotagCommands(), settingsCommands(), webSearchCommands(), webViewCommands(),
             servicesCommands(), twitterCommands(), accountsCommands(), clockCommands(), proxyCommands() })
        commandsAreUnique_ = addCommands(table) && commandsAreUnique_;
}

bool Simulator::addCommands(std::vector<SimulatorCommand> commands)
{
    bool added = true;
    for (auto& command : commands) {
        // The first table to claim a name keeps it. A later one is refused for that command, but
        // its other commands are still added.
        if (commands_.contains(command.name)) {
            added = fail("duplicate command \"" + command.name + "\"");
            continue;
        }
        order_.push_back(command.name);
        commands_.emplace(command.name, std::move(command));
    }
    return added;
}

bool Simulator::execute(const std::string& line)
{
    auto words = splitWords(line);
    // A blank line or one holding only a comment does nothing and counts as success.
    if (words.empty())
        return true;
    auto found = commands_.find(words.front());
    if (found == commands_.end())
        return fail("unknown command \"" + words.front() + "\" (try help)");
    if (waitsForSlides(words.front()))
        platform::ScreenSlides::shared().runUntilEnded();
    // The command's own name is dropped, so a handler sees only the words after it.
    words.erase(words.begin());
    if (auto window = platform::Application::shared().keyWindow())
        layOut(*window);
    const bool succeeded = found->second.run(*this, words);
    // Let what the command set going (posted calls, presentations) take place.
    platform::RunLoop::main().runFor(0);
    return succeeded;
}

bool Simulator::runScript(const std::filesystem::path& script)
{
    std::ifstream in(script);
    if (!in)
        return fail("cannot read " + script.string());
    bool allSucceeded = true;
    int number = 0;
    // Nothing after a "quit" line is run. The counter includes blank and comment lines, so
    // messages give the line numbers of the file itself.
    for (std::string line; !quitRequested_ && std::getline(in, line);) {
        ++number;
        if (splitWords(line).empty())
            continue;
        // Flushed, so that what the command writes to the console follows its line even in a pipe.
        out_ << "> " << line << std::endl;
        scriptLine_ = "line " + std::to_string(number) + ": ";
        // A failure does not stop the script, so one run reports every failing line; the answer is
        // false if any line failed.
        allSucceeded = execute(line) && allSucceeded;
    }
    // Cleared so that errors typed at the terminal afterwards carry no line prefix.
    scriptLine_.clear();
    // A folder opens as a stream too: its first read fails, which must not pass for the end.
    if (in.bad())
        return fail("cannot read " + script.string());
    return allSucceeded;
}

namespace {

// Lines from the terminal, read on a thread of their own so that the application's run loop keeps
// turning (timers, animations, the location service) while nobody types. Shared with that thread,
// which may outlive the simulator while it waits for a line that never comes.
struct TerminalLines {
    std::mutex mutex;
    std::deque<std::string> lines;
    // Set once the reading thread meets the end of input; lines may still be queued at that point.
    bool ended = false;

    // The run loop's stop test: there is a line to run, or nothing more will come.
    bool ready()
    {
        std::lock_guard lock(mutex);
        return ended || !lines.empty();
    }

    // Nothing here while ready() is true means the input has ended and every line has been taken.
    std::optional<std::string> next()
    {
        std::lock_guard lock(mutex);
        if (lines.empty())
            return std::nullopt;
        auto line = std::move(lines.front());
        lines.pop_front();
        return line;
    }
};

}

bool Simulator::runInteractive(std::istream& in)
{
    out_ << "Pelmo simulator. Commands (help COMMAND explains one):\n";
    printCommandNames();
    prompt();
    auto terminal = std::make_shared<TerminalLines>();
    // The thread captures the shared TerminalLines, not the simulator, so it can keep blocking in
    // getline after this method returns and still touch only live state.
    bool reading = platform::Thread::detach([terminal, &in] {
        for (std::string line; std::getline(in, line);) {
            std::lock_guard lock(terminal->mutex);
            terminal->lines.push_back(std::move(line));
        }
        std::lock_guard lock(terminal->mutex);
        terminal->ended = true;
    });
    if (!reading)
        return fail("no thread to read the commands on");
    // One command at a time: the next line waits until the one before has run.
    while (!quitRequested_) {
        // A timeout only goes round the loop again; the wait ends early as soon as a line is
        // queued or the input ends.
        platform::RunLoop::main().runUntil([&] { return terminal->ready(); }, waitForInput);
        if (auto line = terminal->next()) {
            lastSucceeded_ = execute(*line);
            // No prompt after quit, so the output ends on the last command's own text.
            if (!quitRequested_)
                prompt();
        } else if (terminal->ready()) {
            // The end of the input acts like quit; the answer stays that of the last command, or
            // true when none ran.
            requestQuit();
        }
    }
    return lastSucceeded_;
}

void Simulator::prompt()
{
    out_ << "pelmo> " << std::flush;
}

bool Simulator::help(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        printHelp();
        return true;
    }
    if (arguments.size() != 1)
        return fail("usage: help [COMMAND]");
    auto found = commands_.find(arguments[0]);
    if (found == commands_.end())
        return fail("no command \"" + arguments[0] + "\" (help lists them)");
    explain(found->second);
    return true;
}

void Simulator::printHelp()
{
    for (const auto& name : order_) {
        const auto& command = commands_.at(name);
        std::string synopsis = command.name + (command.arguments.empty() ? "" : " " + command.arguments);
        // Pads to at least 34 columns and always leaves two blanks: "help [COMMAND]" (14) becomes
        // 34 wide, and a synopsis of 40 becomes 42.
        synopsis.resize(std::max<std::size_t>(synopsis.size() + 2, 34), ' ');
        out_ << "  " << synopsis << command.help << "\n";
    }
    out_ << "help COMMAND explains one command with examples. A word with blanks goes between double quotes\n"
            "(tap \"Vudod Uviz\"); tree lists the names of what is on the screen.\n";
}

void Simulator::explain(const SimulatorCommand& command)
{
    out_ << command.name << (command.arguments.empty() ? "" : " " + command.arguments) << "\n";
    for (const auto& line : wrapped(command.help, helpWidth - 2))
        out_ << "  " << line << "\n";
    // "Example:" for exactly one example, otherwise "Examples:".
    out_ << (command.examples.size() == 1 ? "Example:\n" : "Examples:\n");
    for (const auto& example : command.examples)
        out_ << "  " << example << "\n";
}

void Simulator::printCommandNames()
{
    constexpr std::size_t lineWidth = 78;
    std::string line = " ";
    for (const auto& name : order_) {
        // Each name adds a blank plus the name, and the line is written out before it would pass
        // 78 columns.
        if (line.size() + name.size() + 1 > lineWidth) {
            out_ << line << "\n";
            line = " ";
        }
        line += " " + name;
    }
    out_ << line << "\n";
}

bool Simulator::fail(const std::string& message)
{
    out_ << "error: " << scriptLine_ << message << "\n";
    return false;
}

bool Simulator::failNoName(const std::string& message, ScreenNames::Kind kind)
{
    // Names are joined with commas, and the kind picks the word. On a screen with no names, for
    // example, the message ends "; the screen shows no names".
    const auto names = ScreenNames::names(kind);
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ", ") + name;
    const char* what = kind == ScreenNames::Kind::TextField ? "text fields"
        : kind == ScreenNames::Kind::Slider                 ? "sliders"
                                                            : "names";
    return fail(message
        + (names.empty() ? std::string("; the screen shows no ") + what
                         : std::string("; the ") + what + " on the screen: " + list));
}

// A double quote opens or closes a quoted part anywhere in a word and is itself dropped, and
// blanks inside it stay in the word: tap "Vudod Uviz" gives "tap" and "Vudod Uviz". An unclosed
// quote runs to the end of the line. "#" starts a comment only outside a word, so a#b stays one
// word.
std::vector<std::string> Simulator::splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // inWord is set here so that "" still yields an empty word.
            quoted = inWord = true;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// strtod must use up the whole word: "2.5" gives 2.5, while "2s" gives nothing. Other forms strtod
// reads, such as "1e3", are accepted too.
std::optional<double> Simulator::number(const std::string& word)
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The empty test is needed because strtod reads nothing from "" yet leaves end on its
    // terminator.
    if (word.empty() || *end != '\0')
        return std::nullopt;
    return value;
}
