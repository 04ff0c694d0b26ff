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
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>

namespace {

// A long watchdog for a loop that waits on a person.
constexpr double waitForInput = 3600.0;

// A person lets a screen finish sliding in before touching it, but may look at it or wait while
// it slides; the clock's commands leave the screen alone.
bool waitsForSlides(const std::string& command)
{
    return command != "wait" && command != "screenshot" && command != "clock";
}

bool isShown(const platform::View& view)
{
    return !view.isHidden() && view.alpha() > 0.0;
}

bool answersToName(platform::View& view, const std::string& name)
{
    if (view.accessibilityLabel() == name)
        return true;
    if (auto* button = dynamic_cast<platform::Button*>(&view))
        return button->currentTitle() == name;
    if (auto* label = dynamic_cast<platform::Label*>(&view))
        return label->text() == name;
    if (auto* field = dynamic_cast<platform::TextField*>(&view))
        return field->placeholder() == name;
    return false;
}

// Done before every composition on the handset, so before anyone looks for a view here.
void layOut(platform::View& view)
{
    view.layoutIfNeeded();
    const auto subviews = view.subviews();
    for (const auto& subview : subviews)
        layOut(*subview);
}

// Later subviews lie above earlier ones, and a view's subviews above the view.
std::shared_ptr<platform::View> topmostMatching(
    const std::shared_ptr<platform::View>& view, const std::function<bool(platform::View&)>& matches)
{
    if (!isShown(*view))
        return nullptr;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = topmostMatching(*it, matches))
            return found;
    }
    return matches(*view) ? view : nullptr;
}

int segmentTitled(platform::View& view, const std::string& title)
{
    auto* control = dynamic_cast<platform::SegmentedControl*>(&view);
    for (int index = 0; control && index < control->numberOfSegments(); ++index) {
        if (control->titleForSegmentAtIndex(index) == title)
            return index;
    }
    return platform::SegmentedControl::noSegment;
}

}

Simulator::Simulator(std::ostream& out)
    : out_(out)
{
    std::vector<SimulatorCommand> help { { "help", "", "this list",
        [](Simulator& simulator, const std::vector<std::string>&) {
            simulator.printHelp();
            return true;
        } } };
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
    if (words.empty())
        return true;
    auto found = commands_.find(words.front());
    if (found == commands_.end())
        return fail("unknown command \"" + words.front() + "\" (try help)");
    if (waitsForSlides(words.front()))
        platform::ScreenSlides::shared().runUntilEnded();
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
    for (std::string line; !quitRequested_ && std::getline(in, line);) {
        if (splitWords(line).empty())
            continue;
        out_ << "> " << line << "\n";
        allSucceeded = execute(line) && allSucceeded;
    }
    return allSucceeded;
}

namespace {

// Lines from the terminal, read on a thread of their own so that the application's run loop keeps
// turning (timers, animations, the location service) while nobody types. Shared with that thread,
// which may outlive the simulator while it waits for a line that never comes.
struct TerminalLines {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;

    bool ready()
    {
        std::lock_guard lock(mutex);
        return ended || !lines.empty();
    }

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
    out_ << "Pelmo simulator. Commands (help explains each one):\n";
    printCommandNames();
    prompt();
    auto terminal = std::make_shared<TerminalLines>();
    platform::Thread::detach([terminal, &in] {
        for (std::string line; std::getline(in, line);) {
            std::lock_guard lock(terminal->mutex);
            terminal->lines.push_back(std::move(line));
        }
        std::lock_guard lock(terminal->mutex);
        terminal->ended = true;
    });
    // One command at a time: the next line waits until the one before has run.
    while (!quitRequested_) {
        platform::RunLoop::main().runUntil([&] { return terminal->ready(); }, waitForInput);
        if (auto line = terminal->next()) {
            lastSucceeded_ = execute(*line);
            if (!quitRequested_)
                prompt();
        } else if (terminal->ready()) {
            requestQuit();
        }
    }
    return lastSucceeded_;
}

void Simulator::prompt()
{
    out_ << "pelmo> " << std::flush;
}

void Simulator::printHelp()
{
    for (const auto& name : order_) {
        const auto& command = commands_.at(name);
        std::string synopsis = command.name + (command.arguments.empty() ? "" : " " + command.arguments);
        synopsis.resize(std::max<std::size_t>(synopsis.size() + 2, 34), ' ');
        out_ << "  " << synopsis << command.help << "\n";
    }
}

void Simulator::printCommandNames()
{
    constexpr std::size_t lineWidth = 78;
    std::string line = " ";
    for (const auto& name : order_) {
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
    out_ << "error: " << message << "\n";
    return false;
}

std::shared_ptr<platform::View> Simulator::findView(const std::string& name) const
{
    auto window = platform::Application::shared().keyWindow();
    return window ? topmostMatching(window, [&](platform::View& view) { return answersToName(view, name); }) : nullptr;
}

namespace {

// A link of a page on the screen is tapped where the layout put its text.
std::optional<platform::Point> linkTapPoint(const std::shared_ptr<platform::View>& window, const std::string& text)
{
    auto page = topmostMatching(window, [&](platform::View& view) {
        auto* web = dynamic_cast<platform::WebView*>(&view);
        return web && web->frameOfLink(text);
    });
    if (!page)
        return std::nullopt;
    auto& web = static_cast<platform::WebView&>(*page);
    const auto link = *web.frameOfLink(text);
    return web.scrollView()->convertPointToView({ link.midX(), link.midY() }, nullptr);
}

}

std::optional<platform::Point> Simulator::findTapPoint(const std::string& name) const
{
    auto window = platform::Application::shared().keyWindow();
    if (!window)
        return std::nullopt;
    if (auto view = findView(name)) {
        const auto bounds = view->bounds();
        return view->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr);
    }
    auto control = topmostMatching(window,
        [&](platform::View& view) { return segmentTitled(view, name) != platform::SegmentedControl::noSegment; });
    if (!control)
        return linkTapPoint(window, name);
    const auto segment = std::static_pointer_cast<platform::SegmentedControl>(control)->rectForSegmentAtIndex(
        segmentTitled(*control, name));
    return control->convertPointToView({ segment.midX(), segment.midY() }, nullptr);
}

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

std::optional<double> Simulator::number(const std::string& word)
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0')
        return std::nullopt;
    return value;
}
