#pragma once

#include "Platform/Foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// The screen change under way: a push, a pop, a presentation or a dismissal whose views slide
// over time. While one runs the application ignores touches, as the handset does. The calls that
// end a change (did-appear, did-disappear, a screen's view leaving the tree) come once: when its
// views stop, or at once when the next change starts, so that each change's calls keep their
// order. Main thread only.
class ScreenSlides {
public:
    // Told whether the views stopped where they were going (true) or the next change cut them
    // short and moves them on from where they are (false).
    using Ended = std::function<void(bool stopped)>;

    static ScreenSlides& shared();
    static void reset();

    // Ends the change under way, then moves the views as `moves` sets them over `duration` along
    // the ease-in-out curve.
    void run(double duration, const std::function<void()>& moves, Ended ended);
    // Ends the change under way at once, if there is one.
    void finish();
    bool isRunning() const { return running_.has_value(); }
    // Turns the main run loop until the change under way has ended and the display has shown
    // where it stopped, as a person waits for the screen to settle before touching it.
    void runUntilEnded();

private:
    struct Running {
        std::uint64_t id = 0;
        Clock::TimePoint end;
        Ended ended;
    };

    void end(std::uint64_t id, bool stopped);

    std::optional<Running> running_;
    std::uint64_t nextID_ = 0;
};

}
