#include "Clients/HTTPServer.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <asio/post.hpp>

#include <algorithm>
#include <vector>

namespace clients {

namespace {

constexpr double sweepInterval = 1.0;

}

HTTPServer::HTTPServer(asio::io_context& context, Limits limits)
    : context_(context)
    , limits_(limits)
    , deaths_(platform::NotificationCenter::defaultCenter().addObserver(std::string(HTTPConnectionDidDie), nullptr,
          [this](const platform::Notification& note) { connectionDidDie(note.object); }))
{
}

HTTPServer::~HTTPServer()
{
    stop();
}

bool HTTPServer::start(std::error_code& error)
{
    stop();
    // Served paths are checked against the real root, worked out once here.
    if (!documentRoot_.empty()) {
        auto realRoot = std::filesystem::canonical(documentRoot_, error);
        if (error)
            return false;
        documentRoot_ = realRoot;
    }
    listener_ = AsyncSocket::create(context_, this);
    // The system chooses the port; callers read it back.
    if (!listener_->acceptOn(interface_, 0, error)) {
        listener_.reset();
        return false;
    }
    sweeper_ = platform::Timer::schedule(sweepInterval, platform::Timer::Repeats::Yes, [this] { sweep(); });
    if (!type_.empty())
        publisher_.publish(name_, type_, listeningPort());
    return true;
}

void HTTPServer::stop()
{
    publisher_.withdraw();
    sweeper_.reset();
    if (listener_) {
        listener_->setDelegate(nullptr);
        listener_->disconnect();
        listener_.reset();
    }
    auto connections = std::move(connections_);
    connections_.clear();
    perAddress_.clear();
    waiting_.clear();
    for (auto& [key, entry] : connections)
        entry.connection->abandon();
}

std::uint16_t HTTPServer::listeningPort() const
{
    return listener_ ? listener_->localPort() : 0;
}

void HTTPServer::socketDidAcceptNewSocket(AsyncSocket&, std::shared_ptr<AsyncSocket> socket)
{
    socket->setDelegate(nullptr);
    if (!factory_) {
        socket->disconnect();
        return;
    }
    std::string address = socket->connectedHost();
    if (waitingFrom(address) >= limits_.maxWaitingPerAddress) {
        socket->disconnect();
    } else {
        // In line behind those of its address already waiting, if any.
        waiting_.push_back({ std::move(socket), std::move(address) });
        admitWaiting();
    }
    updateAccepting();
}

// The newcomer is taken in before anyone gives way, so that its own address's idle connection
// can make room for it when that address is at its share.
void HTTPServer::socketHasClientsWaiting(AsyncSocket& listener)
{
    if (&listener == listener_.get() && longestIdle(""))
        listener_->resumeAccepting();
}

void HTTPServer::admit(std::shared_ptr<AsyncSocket> socket, std::string address)
{
    auto connection = factory_(socket, *this);
    if (!connection) {
        socket->disconnect();
        return;
    }
    ++perAddress_[address];
    Connection* key = connection.get();
    connections_.emplace(key, Entry { std::move(connection), std::move(address) });
    // A socket that waited has reported its connection already, to no one.
    if (socket->isConnected() && socket->delegate())
        socket->delegate()->socketDidConnect(*socket);
}

void HTTPServer::connectionDidDie(const void* connection)
{
    // Another server's connection is not found here.
    auto found = connections_.find(static_cast<Connection*>(const_cast<void*>(connection)));
    if (found == connections_.end())
        return;
    release(found);
}

void HTTPServer::release(std::unordered_map<Connection*, Entry>::iterator entry)
{
    forget(entry);
    admitWaiting();
    updateAccepting();
}

void HTTPServer::forget(std::unordered_map<Connection*, Entry>::iterator entry)
{
    // Freed on the next turn: a dying connection is still inside its own callback.
    auto keep = std::move(entry->second.connection);
    auto count = perAddress_.find(entry->second.address);
    if (count != perAddress_.end() && --count->second == 0)
        perAddress_.erase(count);
    connections_.erase(entry);
    asio::post(context_, [keep] {});
}

bool HTTPServer::giveWay(const std::string& address)
{
    Connection* idle = longestIdle(address);
    if (!idle)
        return false;
    idle->abandon();
    forget(connections_.find(idle));
    return true;
}

// In order of arrival. A waiting socket that finds no place gets the place of an idle connection:
// one of its own address when that address is at its share (no other address gives way to it),
// else any when the server is full.
void HTTPServer::admitWaiting()
{
    if (admitting_)
        return;
    admitting_ = true;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const bool atShare = activeFrom(it->address) >= limits_.maxConnectionsPerAddress;
        const bool full = connections_.size() >= limits_.maxConnections;
        if ((atShare || full) && !giveWay(atShare ? it->address : "")) {
            ++it;
            continue;
        }
        Waiting next = std::move(*it);
        it = waiting_.erase(it);
        admit(std::move(next.socket), std::move(next.address));
    }
    admitting_ = false;
}

void HTTPServer::connectionDidBecomeIdle()
{
    if (!waiting_.empty())
        admitWaiting();
    // A newcomer in the listen queue found no idle connection when it came; now there is one.
    if (listener_ && listener_->hasClientsWaiting() && connections_.size() >= limits_.maxConnections)
        listener_->resumeAccepting();
}

bool HTTPServer::othersWaitFor(const Connection& connection) const
{
    auto found = connections_.find(const_cast<Connection*>(&connection));
    if (found != connections_.end() && waitingFrom(found->second.address) > 0)
        return true;
    if (connections_.size() < limits_.maxConnections)
        return false;
    // At the cap, for a newcomer in the listen queue or one accepted whose address has room.
    return (listener_ && listener_->hasClientsWaiting())
        || std::any_of(waiting_.begin(), waiting_.end(),
            [&](const Waiting& waiting) { return activeFrom(waiting.address) < limits_.maxConnectionsPerAddress; });
}

void HTTPServer::updateAccepting()
{
    if (!listener_)
        return;
    if (connections_.size() >= limits_.maxConnections)
        listener_->pauseAccepting();
    else
        listener_->resumeAccepting();
}

void HTTPServer::sweep()
{
    // A connection that closes itself now reports its death on a later turn.
    auto now = platform::Clock::now();
    std::vector<std::shared_ptr<Connection>> all;
    for (const auto& [key, entry] : connections_)
        all.push_back(entry.connection);
    for (const auto& connection : all)
        connection->checkDeadlines(now);
}

HTTPServer::Connection* HTTPServer::longestIdle(const std::string& address) const
{
    Connection* oldest = nullptr;
    std::optional<platform::Clock::TimePoint> oldestSince;
    for (const auto& [key, entry] : connections_) {
        if (!address.empty() && entry.address != address)
            continue;
        auto since = entry.connection->idleSince();
        if (since && (!oldestSince || *since < *oldestSince)) {
            oldest = key;
            oldestSince = since;
        }
    }
    return oldest;
}

std::size_t HTTPServer::activeFrom(const std::string& address) const
{
    auto count = perAddress_.find(address);
    return count == perAddress_.end() ? 0 : count->second;
}

std::size_t HTTPServer::waitingFrom(const std::string& address) const
{
    return static_cast<std::size_t>(std::count_if(
        waiting_.begin(), waiting_.end(), [&](const Waiting& waiting) { return waiting.address == address; }));
}

}
