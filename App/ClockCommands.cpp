#include "App/ClockCommands.h"

#include "App/Simulator.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/StatusBar.h"

#include <chrono>
#include <optional>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

struct Hold {
    std::optional<platform::VirtualClock> clock;
    platform::Clock::TimePoint since;
};

// Never destroyed: a clock still held at the exit stays so while the rest of the program ends.
Hold& hold()
{
    static auto* held = new Hold;
    return *held;
}

// While the clock is held, the main thread's time moves only with `wait`, by exactly what it
// asks: animations, timers and delayed calls stand still between commands, and a screenshot
// shows them where that time puts them. Other threads (saves, encodes, the camera) go on in
// real time; `saves hold` and `recordings hold` keep their work waiting where a picture needs it.
bool holdClock(Simulator& simulator)
{
    auto& held = hold();
    if (held.clock)
        return simulator.fail("the clock is held already");
    if (platform::Clock::isVirtual())
        return simulator.fail("the clock is not the machine's: it is held by whoever runs the simulator");
    held.clock.emplace();
    held.since = platform::Clock::now();
    return true;
}

// Time never runs backwards: when the held clock went ahead of the machine's, the loop runs (in
// real time, handling what other threads post, firing nothing) until the machine's clock has
// caught up with it; then the clock goes on from there.
bool runClock(Simulator& simulator)
{
    auto& held = hold();
    if (!held.clock)
        return simulator.fail("the clock is not held");
    const double ahead = platform::Clock::seconds(platform::Clock::now() - std::chrono::steady_clock::now());
    if (ahead > 0)
        (void)platform::RunLoop::main().runUntil([] { return false; }, ahead);
    held.clock.reset();
    return true;
}

// The status bar's clock shows the words given (none: the time of day again).
bool clockFace(const Arguments& arguments)
{
    std::string text;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        text += (i > 1 ? " " : "") + arguments[i];
    platform::StatusBar::setFixedTime(text);
    return true;
}

bool clockCommand(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty() && arguments[0] == "face")
        return clockFace(arguments);
    if (arguments.size() == 1 && arguments[0] == "hold")
        return holdClock(simulator);
    if (arguments.size() == 1 && arguments[0] == "run")
        return runClock(simulator);
    if (!arguments.empty())
        return simulator.fail("usage: clock [hold|run|face [TEXT]]");
    const auto& held = hold();
    if (held.clock)
        simulator.out() << "the clock is held, " << platform::Clock::seconds(platform::Clock::now() - held.since)
                        << " s on since it was held\n";
    else
        simulator.out() << "the clock runs\n";
    return true;
}

}

std::vector<SimulatorCommand> clockCommands()
{
    return {
        { "clock", "[hold|run|face [TEXT]]",
            "hold the screen's clock (then each wait moves it by exactly that time), let it run again, or have the "
            "status bar show TEXT as the time of day (no TEXT: the time of day again)",
            { "clock hold", "clock", "clock run", "clock face 10:08 AM", "clock face" }, clockCommand },
    };
}
