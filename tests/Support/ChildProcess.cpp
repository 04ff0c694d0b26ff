/*
 * Runs a shell command on a thread of its own through popen, wrapped in a subshell whose standard
 * input comes from /dev/null, and collects its standard output and exit code.
 */
#include "ChildProcess.h"

#include <cstdio>
#include <sys/wait.h>

std::future<CommandResult> runCommandAsync(std::string command)
{
    return std::async(std::launch::async, [command = std::move(command)] {
        CommandResult result;
        std::string full = "( " + command + " ) </dev/null";
        FILE* pipe = ::popen(full.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[65536];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, count);
        int status = ::pclose(pipe);
        // A command ended by a signal gets -1, as does one whose pipe could not open.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    });
}
