#include "App/VideoCommands.h"

#include "App/Simulator.h"
#include "Platform/Foundation/RunLoop.h"

using Arguments = std::vector<std::string>;

namespace {

constexpr double defaultLongestWait = 30.0;

// A recording is finished on threads of its own; the screen says when ("Saving audio", the video
// screen's "Done"), and a script waits for that rather than for a guessed time.
bool waitFor(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.empty() || arguments.size() > 2)
        return simulator.fail("usage: waitfor NAME [SECONDS]");
    auto longest = arguments.size() == 2 ? Simulator::number(arguments[1]) : defaultLongestWait;
    if (!longest || *longest < 0)
        return simulator.fail("waitfor: SECONDS must be a number of at least 0");
    // Looked for after every call the loop runs, so that a text shown for one turn only is found.
    const auto& name = arguments[0];
    if (!platform::RunLoop::main().runUntil([&] { return ScreenNames::findView(name) != nullptr; }, *longest))
        return simulator.failNoName("waitfor: no " + name + " on the screen", ScreenNames::Kind::Anything);
    return true;
}

}

std::vector<SimulatorCommand> videoCommands()
{
    return {
        { "waitfor", "NAME [SECONDS]", "let the application run until the screen shows that name (30 s at most)",
            { "waitfor \"Saving audio\"", "waitfor \"Video Edit\" 60" }, waitFor },
    };
}
