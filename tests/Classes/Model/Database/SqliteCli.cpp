/*
 * Runs the sqlite3 command-line tool as a child process over two pipes. spawnTool feeds the tool's
 * stdin from one pipe, sends both its stdout and its stderr into the other, and returns the
 * parent's ends. run writes a whole script, closes input, collects the output and reaps the child.
 * A session keeps both pipes open and gathers output into received_ across waitFor calls. quit,
 * which the destructor also calls, reaps the child once and sets pid_ to -1.
 */
#include "SqliteCli.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Returns the child's pid, or -1 if a pipe cannot be made; input becomes the write end of the
// tool's stdin and output the read end of its merged stdout and stderr.
pid_t spawnTool(const std::filesystem::path& database, bool interactive, int& input, int& output)
{
    int toTool[2];
    int fromTool[2];
    if (pipe(toTool) != 0 || pipe(fromTool) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toTool[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromTool[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fromTool[1], 2);
    posix_spawn_file_actions_addclose(&actions, toTool[1]);
    posix_spawn_file_actions_addclose(&actions, fromTool[0]);
    std::string path = database.string();
    const char* argvBatch[] = { "sqlite3", "-batch", path.c_str(), nullptr };
    const char* argvSession[] = { "sqlite3", "-batch", "-interactive", path.c_str(), nullptr };
    pid_t pid = -1;
    posix_spawnp(
        &pid, "sqlite3", &actions, nullptr, const_cast<char**>(interactive ? argvSession : argvBatch), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends of the pipes; otherwise reads on output would not see end
    // of file after the tool exits.
    close(toTool[0]);
    close(fromTool[1]);
    input = toTool[1];
    output = fromTool[0];
    return pid;
}

}

std::string SqliteCli::run(const std::filesystem::path& database, const std::string& sql)
{
    int input = -1;
    int output = -1;
    // With SIGPIPE ignored, writing to a tool that has already exited fails and ends the loop,
    // instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = spawnTool(database, false, input, output);
    std::string_view left = sql;
    while (!left.empty()) {
        ssize_t written = write(input, left.data(), left.size());
        if (written <= 0)
            break;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    // Closing input gives the tool end of file, so it runs the rest of the script and exits, and
    // that ends the read loop below.
    close(input);
    std::string out;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(output, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(count));
    close(output);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return out;
}

SqliteCli::SqliteCli(const std::filesystem::path& database)
{
    signal(SIGPIPE, SIG_IGN);
    pid_ = spawnTool(database, true, input_, output_);
}

SqliteCli::~SqliteCli()
{
    quit();
}

void SqliteCli::send(const std::string& line)
{
    std::string text = line + "\n";
    [[maybe_unused]] auto written = write(input_, text.data(), text.size());
}

// Matches against all the output read since the session began, so text seen in an earlier call
// satisfies later calls at once.
bool SqliteCli::waitFor(const std::string& text, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (received_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready { output_, POLLIN, 0 };
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[1024];
        ssize_t count = read(output_, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        received_.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

void SqliteCli::quit()
{
    if (pid_ <= 0)
        return;
    send(".quit");
    close(input_);
    close(output_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}
