#include "Platform/Foundation/HTTPConnectionPool.h"

#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"
#include "Platform/Foundation/Thread.h"

#include <algorithm>

namespace platform {

namespace {

bool isIdempotent(const std::string& method)
{
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "PUT" || method == "DELETE";
}

HTTPResponseParser freshParser(const HTTPRequestMessage& request)
{
    if (request.method() == "HEAD")
        return HTTPResponseParser(HTTPResponseParser::RequestKind::Head);
    return HTTPResponseParser();
}

}

HTTPConnectionPool& HTTPConnectionPool::shared()
{
    // Never destroyed: a connection's thread may still take and give back connections while the
    // process exits.
    static auto* pool = new HTTPConnectionPool;
    return *pool;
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
    auto connection = takeIdle(origin, options.proxy);
    if (connection) {
        connection->setRequestOptions(options);
        parser = freshParser(request);
        error = exchange(*connection, request, parser);
        if (!error)
            return connection;
        if (!maySendAgain(request, parser, error))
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

bool HTTPConnectionPool::maySendAgain(
    const HTTPRequestMessage& request, const HTTPResponseParser& parser, std::error_code error)
{
    // The server may have acted on a request whose connection failed: only one that means the
    // same when done twice goes again, and only when the peer plainly closed the idle connection
    // before answering. A silent peer may be working on it still.
    if (!isIdempotent(request.method()) || parser.receivedAnyByte() || !HTTPClientConnection::isPeerClose(error))
        return false;
    return !request.bodySource() || request.bodySource()->rewind();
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
        // Without the timer nothing would close it when its time is up.
        if (!startTimerIfNeeded())
            return;
        if (idle_.size() >= maxIdleConnections) {
            evicted = std::move(idle_.front().connection);
            idle_.erase(idle_.begin());
        }
        idle_.push_back({ std::move(connection), expires });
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

bool HTTPConnectionPool::startTimerIfNeeded()
{
    if (timer_.joinable())
        return true;
    auto timer = Thread::start([this] {
        Thread::setName("HTTP keep-alive");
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
    if (!timer)
        return false;
    timer_ = std::move(*timer);
    return true;
}

std::unique_ptr<HTTPClientConnection> HTTPConnectionPool::takeIdle(
    const HTTPOrigin& origin, const std::optional<HTTPOrigin>& proxy)
{
    // Dropped connections are closed outside the lock: a TLS connection says goodbye to its peer.
    std::vector<IdleConnection> dropped;
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    for (auto at = idle_.begin(); at != idle_.end();) {
        bool expired = at->expires <= now;
        // A connection made through another proxy, or none, goes somewhere else.
        if (!expired && (at->connection->origin() != origin || at->connection->proxy() != proxy)) {
            ++at;
            continue;
        }
        // Bytes that came while it waited (a server's stray answer) or the peer's close would be
        // taken for the next request's answer.
        if (expired || !at->connection->isQuiet()) {
            dropped.push_back(std::move(*at));
            at = idle_.erase(at);
            continue;
        }
        auto connection = std::move(at->connection);
        idle_.erase(at);
        return connection;
    }
    return nullptr;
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
