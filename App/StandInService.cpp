#include "App/StandInService.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The system's Python, which has the picture library the packages install (a Python of the
// user's own, first in PATH, may not).
constexpr const char* systemPython = "/usr/bin/python3";

// The child may take a while to start Python on a busy machine.
constexpr int portWaitMilliseconds = 30000;

// The first `count` lines the child writes, or nothing when it ends or stays silent.
std::optional<std::vector<std::string>> firstLines(int fd, std::size_t count)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(portWaitMilliseconds);
    // One deadline covers the whole wait. Text read past the last counted newline is dropped.
    while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd watched { fd, POLLIN, 0 };
        // The time left shrinks on every pass, so output that trickles in slowly still stops at
        // the deadline. A poll that times out or fails answers nothing.
        if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[64];
        ssize_t count = read(fd, buffer, sizeof buffer);
        // A read of 0 is the end of the file: the child closed its output, or exited, before
        // announcing.
        if (count <= 0)
            return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    std::vector<std::string> lines;
    // Every cut finds a newline, because the loop above made sure there are count of them:
    // "8123\n/tmp/ca.pem\n" with count 2 gives "8123" and "/tmp/ca.pem".
    for (std::size_t start = 0; lines.size() < count;) {
        auto newline = text.find('\n', start);
        lines.push_back(text.substr(start, newline - start));
        start = newline + 1;
    }
    return lines;
}

void endChild(pid_t child)
{
    kill(child, SIGTERM);
    // waitpid is retried when a signal interrupts it, so the child is always reaped.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
}

}

std::filesystem::path StandInService::scriptPath(std::string_view script)
{
    return std::filesystem::path(PELMO_SCRIPTS_DIR) / script;
}

std::unique_ptr<StandInService> StandInService::start(
    std::string_view script, const std::vector<std::string>& options, Announces announces)
{
    // argv is Python, then the script, then the options. Its pointers point into words, which is
    // not changed again.
    std::vector<std::string> words { systemPython, scriptPath(script).string() };
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives the child a copy of
    // the write end as its standard output.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t child = 0;
    int failed = posix_spawn(&child, systemPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that the read end sees the end of the file once the
    // child's copy closes.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return nullptr;
    }
    auto lines = firstLines(ends[0], announces == Announces::Port ? 1 : 2);
    // The child keeps writing nothing more; its end of the pipe may close with ours.
    close(ends[0]);
    const std::string port = lines ? lines->front() : "";
    // An empty first line, or one with anything but digits, means nothing is serving; the child is
    // ended.
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
        endChild(child);
        return nullptr;
    }
    // With Announces::Port only one line is read, so the authority is empty and the address uses
    // http.
    std::string authority = lines->size() > 1 ? lines->back() : "";
    const std::string scheme = authority.empty() ? "http://" : "https://";
    return std::unique_ptr<StandInService>(
        new StandInService(child, scheme + "127.0.0.1:" + port, std::move(authority)));
}

StandInService::StandInService(pid_t child, std::string address, std::string certificateAuthority)
    : child_(child)
    , address_(std::move(address))
    , certificateAuthority_(std::move(certificateAuthority))
{
}

StandInService::~StandInService()
{
    endChild(child_);
}
