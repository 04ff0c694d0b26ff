#pragma once

#include "Support/ChildProcess.h"
#include "Support/ExternalTools.h"

#include "Platform/Foundation/HTTPBodySource.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelmo::test {

// A certificate authority made at test time with the openssl command line, and a server
// certificate it signed for "localhost" only.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& folder);
    std::filesystem::path authority;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
    bool made = false;
};

// nginx on two free loopback ports, plain and TLS, serving files from www/ in its own folder.
class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    bool running() const { return running_; }
    std::uint16_t httpPort() const { return httpPort_; }
    std::uint16_t httpsPort() const { return httpsPort_; }
    const TestCertificates& certificates() const { return certificates_; }
    std::filesystem::path www() const { return folder_ / "www"; }

private:
    ScratchFolder folder_;
    TestCertificates certificates_;
    std::uint16_t httpPort_ = 0;
    std::uint16_t httpsPort_ = 0;
    bool running_ = false;
};

// A loopback server that runs `handle` for each connection in turn, on its own thread.
class ScriptedServer {
public:
    using Handler = std::function<void(asio::ip::tcp::socket& socket, int connectionIndex)>;
    explicit ScriptedServer(Handler handle);
    ~ScriptedServer();
    std::uint16_t port() const { return port_; }
    int connectionCount() const { return connections_; }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// An HTTP proxy on loopback: CONNECT tunnels and plain requests in absolute form, to loopback only.
class TinyProxy {
public:
    TinyProxy();
    std::uint16_t port() const { return server_.port(); }
    std::vector<std::string> requestLines();

private:
    void serve(asio::ip::tcp::socket& client);

    std::mutex mutex_;
    std::vector<std::string> requestLines_;
    ScriptedServer server_;
};

// The Python server of tests/data/http/auth_server.py on a free loopback port: Basic, Digest and
// NTLM challenges for one user, and a proxy that wants Basic (or `proxyScheme`) proxy credentials.
class AuthServer {
public:
    AuthServer(const std::string& user, const std::string& password, const std::string& domain,
        const std::string& proxyScheme = "Basic");
    ~AuthServer();
    bool running() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

private:
    ScratchFolder folder_;
    std::future<CommandResult> process_;
    std::uint16_t port_ = 0;
};

// A request body pulled from a string, counting its rewinds.
class StringSource : public platform::HTTPBodySource {
public:
    explicit StringSource(std::string text)
        : text_(std::move(text))
    {
    }
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override
    {
        auto count = std::min(capacity, text_.size() - offset_);
        std::copy_n(text_.data() + offset_, count, buffer);
        offset_ += count;
        return count;
    }
    bool rewind() override
    {
        ++rewinds;
        offset_ = 0;
        return true;
    }
    int rewinds = 0;

private:
    std::string text_;
    std::size_t offset_ = 0;
};

std::uint16_t freeLoopbackPort();
// Reads one request head; empty when the peer closed first.
std::string readHead(asio::ip::tcp::socket& socket);
std::string readBytes(asio::ip::tcp::socket& socket, std::size_t count);
void writeBytes(asio::ip::tcp::socket& socket, const std::string& bytes);
// Writes `head`, then a body without end until the peer closes the connection.
void writeUntilClosed(asio::ip::tcp::socket& socket, const std::string& head);

}
