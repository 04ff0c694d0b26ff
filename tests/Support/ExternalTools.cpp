/*
 * Helpers for tests that need the file system and outside programs: a uniquely named temporary
 * folder deleted along with its contents, a spawner that runs a program and answers its standard
 * output only after a zero exit, a wrapper that runs an inline script under /usr/bin/python3, and
 * whole-file byte reads and writes.
 */
#include "ExternalTools.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmo::test {

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    // Retries random names until create_directory reports that it made a new folder; an existing
    // name answers false and draws another.
    do {
        path_ = base / ("pelmo-scratch-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

// Spawned, not forked: a forked child of this many-threaded process could wait for ever on an
// allocator lock that another thread held at the fork, and the read below with it.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    // O_CLOEXEC closes both ends in the child at exec; only the copy duplicated onto its standard
    // output stays open there.
    if (arguments.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t child = 0;
    // posix_spawnp searches PATH when the first argument has no slash, and answers an error number
    // rather than setting errno.
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that the read loop sees end of file once the child's
    // standard output closes.
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string output;
    std::array<char, 4096> buffer;
    ssize_t count;
    // Reading stops at end of file, and also on a read error.
    while ((count = read(pipeEnds[0], buffer.data(), buffer.size())) > 0)
        output.append(buffer.data(), static_cast<std::size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal or exiting with a nonzero code discards whatever it printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

std::optional<std::string> runPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command { "/usr/bin/python3", "-c", script };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command);
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file yields an empty vector.
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

void writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}
