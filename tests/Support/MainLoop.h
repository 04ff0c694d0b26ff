#pragma once

#include <functional>

namespace pelmo::test {

// Turns the main run loop until `predicate` holds, for at most `timeout` real seconds (the
// watchdog that keeps a broken case from hanging); answers whether it holds.
bool runMainUntil(const std::function<bool()>& predicate, double timeout = 10.0);

// Under a virtual clock, moves the time `seconds` on together with `sleepers` threads that sleep
// on it (see Clock): before each step it turns the main loop until they all sleep, then moves to
// the earliest time one of them asked for, or to the end, so that each thread sees every time it
// asked for however slowly the machine runs it. It stops early once `until` holds, with the
// threads asleep. Answers false when they did not go to sleep within `timeout` real seconds.
bool runMainWithSleepers(double seconds, int sleepers, const std::function<bool()>& until = {}, double timeout = 60.0);

}
