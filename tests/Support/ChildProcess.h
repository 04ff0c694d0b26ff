#pragma once

#include <future>
#include <string>

// A shell command run beside the test, so that the test's run loop can serve it meanwhile.
struct CommandResult {
    int exitStatus = -1;
    std::string output; // standard output only
};

// Runs `command` through /bin/sh with standard input closed; the caller adds a time-out to the
// command itself (for instance `timeout 20 curl ...`).
std::future<CommandResult> runCommandAsync(std::string command);
