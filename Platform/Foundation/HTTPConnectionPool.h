#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform {

class HTTPRequestMessage;
class HTTPResponseParser;

// Kept-alive connections waiting for their next request, keyed by scheme, host and port. A
// connection is lent to one request at a time and comes back only when its last response left it
// reusable.
class HTTPConnectionPool {
public:
    static HTTPConnectionPool& shared();

    // Sends `request` on an idle connection to `origin` when there is one, else on a new one, and
    // reads the answer up to its head into `parser` (made afresh here). A kept-alive connection that
    // fails before the first byte of the answer was most likely closed by the peer meanwhile: the
    // request goes once more on a new connection, its body source rewound. The caller reads the
    // body from the connection it gets and gives the connection back.
    std::unique_ptr<HTTPClientConnection> sendRequest(const HTTPOrigin& origin, const HTTPConnectionOptions& options,
        const HTTPRequestMessage& request, HTTPResponseParser& parser, std::error_code& error);

    // Keeps the connection for `seconds` when its last response left it reusable; closes it otherwise.
    void giveBack(std::unique_ptr<HTTPClientConnection> connection, double seconds);
    std::size_t idleCount(const HTTPOrigin& origin);
    void closeIdleConnections();

private:
    using Clock = std::chrono::steady_clock;
    struct IdleConnection {
        std::unique_ptr<HTTPClientConnection> connection;
        Clock::time_point expires;
    };

    std::unique_ptr<HTTPClientConnection> takeIdle(const HTTPOrigin& origin);
    static std::error_code exchange(
        HTTPClientConnection& connection, const HTTPRequestMessage& request, HTTPResponseParser& parser);

    std::mutex mutex_;
    std::vector<IdleConnection> idle_;
};

}
