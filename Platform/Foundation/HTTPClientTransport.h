#pragma once

// Standard headers first: Asio picks its allocation functions from what the standard library
// declares, and every file must see the same choice.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "Platform/Foundation/HTTPResponseParser.h"

namespace platform {

class HTTPCancellation;
struct HTTPConnectionOptions;
struct HTTPOrigin;

// The byte pipe under an HTTP client connection: a TCP socket, maybe through a proxy's CONNECT
// tunnel, maybe wrapped in TLS. Every call blocks on the calling thread with a private
// io_context and gives up at its time-out, closing the socket, or at once when cancelled.
class HTTPClientTransport {
public:
    static std::unique_ptr<HTTPClientTransport> connect(
        const HTTPOrigin& origin, const HTTPConnectionOptions& options, std::error_code& error);
    ~HTTPClientTransport();
    HTTPClientTransport(const HTTPClientTransport&) = delete;
    HTTPClientTransport& operator=(const HTTPClientTransport&) = delete;

    // Whose cancel stops the calls from now on (none: only time-outs).
    void setCancellation(std::shared_ptr<HTTPCancellation> cancellation);

    [[nodiscard]] std::error_code write(std::string_view bytes, double timeout);
    // Nothing is waiting to be read, not even the peer's close; never blocks.
    bool isQuiet();
    // Some bytes, or 0 with asio::error::eof when the peer closed.
    std::size_t readSome(char* buffer, std::size_t capacity, double timeout, std::error_code& error);

private:
    using Clock = std::chrono::steady_clock;
    struct Lookup;

    HTTPClientTransport();
    std::error_code lookUp(
        const HTTPOrigin& to, Clock::time_point deadline, asio::ip::tcp::resolver::results_type& results);
    std::error_code connectSocket(const HTTPOrigin& to, Clock::time_point deadline);
    std::error_code openTunnel(
        const HTTPOrigin& origin, const HTTPConnectionOptions& options, Clock::time_point deadline);
    // Reads the proxy's answer to a CONNECT into `parser` until `until` (the head, or the end).
    std::error_code readTunnelAnswer(
        HTTPResponseParser& parser, HTTPResponseParser::Result until, Clock::time_point deadline);
    std::error_code startTLS(
        const HTTPOrigin& origin, const HTTPConnectionOptions& options, Clock::time_point deadline);
    // Runs the pending operation until it completes, `timeout` passes or the request is cancelled;
    // then the socket is closed.
    std::error_code runFor(Clock::duration timeout);
    std::error_code writePlain(std::string_view bytes, Clock::duration timeout);

    asio::io_context io_;
    asio::ssl::context tls_ { asio::ssl::context::tls_client };
    asio::ssl::stream<asio::ip::tcp::socket> stream_ { io_, tls_ };
    bool secure_ = false;
    std::shared_ptr<HTTPCancellation> cancellation_;
    int cancellationId_ = 0;
    // The look-up under way, so that a cancel can wake the thread waiting for it.
    std::mutex lookupMutex_;
    std::shared_ptr<Lookup> lookup_;
};

}
