#include "RequestTestServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace pelmo::test {

RequestTestServer::RequestTestServer(const std::string& script)
{
    std::string path = std::string(PELMO_SOURCE_DIR)
        + "/tests/Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/" + script;
    std::string portFile = (folder_ / "ports").string();
    std::vector<std::string> arguments { "python3", path, portFile };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&child_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        child_ = -1;
        return;
    }
    // The script writes its ports once it listens, which a busy machine may take long to reach;
    // the watchdog keeps a broken start from hanging, and a script that died ends the wait at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::ifstream in(portFile);
        int http = 0;
        int stall = 0;
        if (in >> http >> stall) {
            port_ = static_cast<std::uint16_t>(http);
            stallPort_ = static_cast<std::uint16_t>(stall);
            return;
        }
        if (::waitpid(child_, nullptr, WNOHANG) == child_) {
            child_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RequestTestServer::~RequestTestServer()
{
    if (child_ > 0) {
        ::kill(child_, SIGTERM);
        ::waitpid(child_, nullptr, 0);
    }
}

}
