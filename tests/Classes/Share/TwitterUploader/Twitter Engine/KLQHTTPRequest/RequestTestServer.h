#pragma once

#include "Support/ExternalTools.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace pelmo::test {

// A Python server of this folder on loopback, by default request_test_server.py: redirects,
// challenges, form parsing, gzip and hostile answers on one port, and on another a listener that
// accepts connections and never speaks. The script is given a file to write "<port> <stall port>"
// to, in a folder of the server's own.
class RequestTestServer {
public:
    explicit RequestTestServer(const std::string& script = "request_test_server.py");
    ~RequestTestServer();
    RequestTestServer(const RequestTestServer&) = delete;
    RequestTestServer& operator=(const RequestTestServer&) = delete;

    bool running() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    std::uint16_t stallPort() const { return stallPort_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    ScratchFolder folder_;
    pid_t child_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t stallPort_ = 0;
};

}
