#pragma once

#include <functional>

namespace pelmo::test {

// Turns the main run loop until `predicate` holds, for at most `timeout` real seconds (the
// watchdog that keeps a broken case from hanging); answers whether it holds.
bool runMainUntil(const std::function<bool()>& predicate, double timeout = 10.0);

}
