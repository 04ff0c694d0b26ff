#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

class HTTPRequestMessage;
class HTTPResponseParser;

// Kept-alive connections waiting for their next request, keyed by scheme, host, port and proxy. A
// connection is lent to one request at a time and comes back only when its last response left it
// reusable. At most maxIdleConnections wait (the longest waiting goes first), and each is closed
// when its time is up even if no request comes, by a timer thread of the pool's own.
class HTTPConnectionPool {
public:
    static constexpr std::size_t maxIdleConnections = 16;

    static HTTPConnectionPool& shared();
    HTTPConnectionPool() = default;
    ~HTTPConnectionPool();
    HTTPConnectionPool(const HTTPConnectionPool&) = delete;
    HTTPConnectionPool& operator=(const HTTPConnectionPool&) = delete;

    // Sends `request` on an idle connection to `origin` when there is one, else on a new one, and
    // reads the answer up to its head into `parser` (made afresh here). An idle connection with
    // bytes waiting or a closed peer is dropped, not used. When the peer closes a kept-alive
    // connection before the first byte of the answer, an idempotent request (never a POST, never
    // after a time-out) goes once more on a new connection, its body source rewound. The caller
    // reads the body from the connection it gets and gives the connection back.
    std::unique_ptr<HTTPClientConnection> sendRequest(const HTTPOrigin& origin, const HTTPConnectionOptions& options,
        const HTTPRequestMessage& request, HTTPResponseParser& parser, std::error_code& error);

    // Keeps the connection for `seconds` when its last response left it reusable; closes it
    // otherwise, and when the pool's timer cannot start.
    void giveBack(std::unique_ptr<HTTPClientConnection> connection, double seconds);
    std::size_t idleCount(const HTTPOrigin& origin);
    std::size_t idleCount();
    void closeIdleConnections();

private:
    using Clock = std::chrono::steady_clock;
    struct IdleConnection {
        std::unique_ptr<HTTPClientConnection> connection;
        Clock::time_point expires;
    };

    std::unique_ptr<HTTPClientConnection> takeIdle(const HTTPOrigin& origin, const std::optional<HTTPOrigin>& proxy);
    // False when the timer's thread could not start.
    bool startTimerIfNeeded();
    static bool maySendAgain(
        const HTTPRequestMessage& request, const HTTPResponseParser& parser, std::error_code error);
    static std::error_code exchange(
        HTTPClientConnection& connection, const HTTPRequestMessage& request, HTTPResponseParser& parser);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<IdleConnection> idle_;
    bool stopping_ = false;
    std::thread timer_;
};

}
