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

HTTPConnectionPool::~HTTPConnectionPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (timer_.joinable())
        timer_.join();
}

std::unique_ptr<HTTPClientConnection> HTTPConnectionPool::sendRequest(const HTTPOrigin& origin,
    const HTTPConnectionOptions& options, const HTTPRequestMessage& request, HTTPResponseParser& parser,
    std::error_code& error)
{
    auto connection = takeIdle(origin);
    if (connection) {
        connection->setRequestOptions(options);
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
    // Closed outside the lock: a TLS connection says goodbye to its peer.
    std::unique_ptr<HTTPClientConnection> evicted;
    {
        std::lock_guard lock(mutex_);
        // No request waits on it any more; a cancel meant for the last one must not reach the next.
        connection->setRequestOptions({});
        if (idle_.size() >= maxIdleConnections) {
            evicted = std::move(idle_.front().connection);
            idle_.erase(idle_.begin());
        }
        idle_.push_back({ std::move(connection), expires });
        startTimerIfNeeded();
    }
    changed_.notify_all();
}

std::size_t HTTPConnectionPool::idleCount()
{
    std::lock_guard lock(mutex_);
    return idle_.size();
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

void HTTPConnectionPool::startTimerIfNeeded()
{
    if (timer_.joinable())
        return;
    timer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (idle_.empty()) {
                changed_.wait(lock);
                continue;
            }
            auto next = std::min_element(idle_.begin(), idle_.end(), [](const auto& a, const auto& b) {
                return a.expires < b.expires;
            })->expires;
            changed_.wait_until(lock, next);
            std::vector<IdleConnection> expired;
            auto now = Clock::now();
            for (auto& idle : idle_) {
                if (idle.expires <= now)
                    expired.push_back(std::move(idle));
            }
            std::erase_if(idle_, [](const auto& idle) { return !idle.connection; });
            lock.unlock();
            expired.clear();
            lock.lock();
        }
    });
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
