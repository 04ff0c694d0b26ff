#include "Platform/Foundation/HTTPConnectionPool.h"

#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"

#include <algorithm>

namespace platform {

namespace {

HTTPResponseParser freshParser(const HTTPRequestMessage& request)
{
    if (request.method() == "HEAD")
        return HTTPResponseParser(HTTPResponseParser::RequestKind::Head);
    return HTTPResponseParser();
}

}

HTTPConnectionPool& HTTPConnectionPool::shared()
{
    static HTTPConnectionPool pool;
    return pool;
}

std::unique_ptr<HTTPClientConnection> HTTPConnectionPool::sendRequest(const HTTPOrigin& origin,
    const HTTPConnectionOptions& options, const HTTPRequestMessage& request, HTTPResponseParser& parser,
    std::error_code& error)
{
    auto connection = takeIdle(origin);
    if (connection) {
        parser = freshParser(request);
        error = exchange(*connection, request, parser);
        if (!error)
            return connection;
        bool rewound = !request.bodySource() || request.bodySource()->rewind();
        if (parser.receivedAnyByte() || !rewound)
            return nullptr;
    }
    connection = HTTPClientConnection::open(origin, options, error);
    if (!connection)
        return nullptr;
    parser = freshParser(request);
    error = exchange(*connection, request, parser);
    if (error)
        return nullptr;
    return connection;
}

void HTTPConnectionPool::giveBack(std::unique_ptr<HTTPClientConnection> connection, double seconds)
{
    if (!connection || !connection->isReusable() || seconds <= 0)
        return;
    auto expires = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::lock_guard lock(mutex_);
    idle_.push_back({ std::move(connection), expires });
}

std::size_t HTTPConnectionPool::idleCount(const HTTPOrigin& origin)
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        idle_.begin(), idle_.end(), [&](const auto& idle) { return idle.connection->origin() == origin; }));
}

void HTTPConnectionPool::closeIdleConnections()
{
    std::vector<IdleConnection> closing;
    std::lock_guard lock(mutex_);
    closing.swap(idle_);
}

std::unique_ptr<HTTPClientConnection> HTTPConnectionPool::takeIdle(const HTTPOrigin& origin)
{
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    std::erase_if(idle_, [&](const auto& idle) { return idle.expires <= now; });
    auto found = std::find_if(
        idle_.begin(), idle_.end(), [&](const auto& idle) { return idle.connection->origin() == origin; });
    if (found == idle_.end())
        return nullptr;
    auto connection = std::move(found->connection);
    idle_.erase(found);
    return connection;
}

std::error_code HTTPConnectionPool::exchange(
    HTTPClientConnection& connection, const HTTPRequestMessage& request, HTTPResponseParser& parser)
{
    if (auto error = connection.sendRequest(request))
        return error;
    std::error_code error;
    auto result = connection.readResponse(parser, error);
    if (!error && result != HTTPResponseParser::Result::HeadComplete)
        error = std::make_error_code(std::errc::bad_message);
    return error;
}

}
