#include "App/VideoCommands.h"

#include "App/Simulator.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingSaveHold.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Control.h"

#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

constexpr double defaultLongestWait = 30.0;

// What a person waits for: a name on the screen, and when it names a control, one that takes a tap.
bool isReady(const std::shared_ptr<platform::View>& view)
{
    auto control = std::dynamic_pointer_cast<platform::Control>(view);
    return view && (!control || control->isEnabled());
}

// A recording is finished on threads of its own; the screen says when ("Saving audio", the video
// screen's "Done"), and a script waits for that rather than for a guessed time. The shutter, busy
// while a shot is processed, is waited for the same way.
bool waitFor(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.empty() || arguments.size() > 2)
        return simulator.fail("usage: waitfor NAME [SECONDS]");
    auto longest = arguments.size() == 2 ? Simulator::number(arguments[1]) : defaultLongestWait;
    if (!longest || *longest < 0)
        return simulator.fail("waitfor: SECONDS must be a number of at least 0");
    // Looked for after every call the loop runs, so that a text shown for one turn only is found.
    const auto& name = arguments[0];
    if (!platform::RunLoop::main().runUntil([&] { return isReady(ScreenNames::findView(name)); }, *longest))
        return simulator.failNoName("waitfor: no " + name + " on the screen", ScreenNames::Kind::Anything);
    return true;
}

// Keeps a recording's saving at the end of each stage, as `saves hold` keeps the photos', so that
// a picture of "Saving video" or "Saving audio" does not race the encode.
bool recordings(Simulator& simulator, const Arguments& arguments)
{
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    if (what == "hold")
        RecordingSaveHold::hold();
    else if (what == "step")
        RecordingSaveHold::step();
    else if (what == "release")
        RecordingSaveHold::release();
    else if (!arguments.empty())
        return simulator.fail("usage: recordings [hold|step|release]");
    simulator.out() << "recordings are saved " << (RecordingSaveHold::isHeld() ? "a stage at a time (held)" : "freely")
                    << ", " << RecordingSaveHold::waitingCount() << " waiting at the end of a stage\n";
    return true;
}

}

std::vector<SimulatorCommand> videoCommands()
{
    return {
        { "recordings", "[hold|step|release]",
            "a recording's saving waits at the end of each stage (the encode, the sound), goes one stage on, or goes "
            "on freely",
            { "recordings hold", "recordings step", "recordings release", "recordings" }, recordings },
        { "waitfor", "NAME [SECONDS]",
            "let the application run until the screen shows that name, a control enabled (30 s at most)",
            { "waitfor \"Saving audio\"", "waitfor \"Video Edit\" 60" }, waitFor },
    };
}
