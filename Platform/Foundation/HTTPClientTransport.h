#pragma once

// Standard headers first: Asio picks its allocation functions from what the standard library
// declares, and every file must see the same choice.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>
#include <system_error>

#include <asio.hpp>
#include <asio/ssl.hpp>

namespace platform {

struct HTTPConnectionOptions;
struct HTTPOrigin;

// The byte pipe under an HTTP client connection: a TCP socket, maybe through a proxy's CONNECT
// tunnel, maybe wrapped in TLS. Every call blocks on the calling thread with a private
// io_context and gives up at its time-out, closing the socket.
class HTTPClientTransport {
public:
    static std::unique_ptr<HTTPClientTransport> connect(
        const HTTPOrigin& origin, const HTTPConnectionOptions& options, std::error_code& error);

    [[nodiscard]] std::error_code write(std::string_view bytes, double timeout);
    // Some bytes, or 0 with asio::error::eof when the peer closed.
    std::size_t readSome(char* buffer, std::size_t capacity, double timeout, std::error_code& error);

private:
    using Clock = std::chrono::steady_clock;

    HTTPClientTransport();
    std::error_code connectSocket(const HTTPOrigin& to, Clock::time_point deadline);
    std::error_code openTunnel(const HTTPOrigin& origin, Clock::time_point deadline);
    std::error_code startTLS(
        const HTTPOrigin& origin, const HTTPConnectionOptions& options, Clock::time_point deadline);
    // Runs the pending operation until it completes or `timeout` passes; then it is cancelled.
    std::error_code runFor(Clock::duration timeout);
    std::error_code writePlain(std::string_view bytes, Clock::duration timeout);

    asio::io_context io_;
    asio::ssl::context tls_ { asio::ssl::context::tls_client };
    asio::ssl::stream<asio::ip::tcp::socket> stream_ { io_, tls_ };
    bool secure_ = false;
};

}
