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
    // A socket accepted just as the cap was reached waits like one of an address at its share.
    if (connections_.size() < limits_.maxConnections && activeFrom(address) < limits_.maxConnectionsPerAddress) {
        admit(std::move(socket), std::move(address));
    } else if (waitingFrom(address) < limits_.maxWaitingPerAddress) {
        waiting_.push_back({ std::move(socket), std::move(address) });
    } else {
        socket->disconnect();
    }
    updateAccepting();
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
    // Freed on the next turn: a dying connection is still inside its own callback.
    auto keep = std::move(entry->second.connection);
    auto count = perAddress_.find(entry->second.address);
    if (count != perAddress_.end() && --count->second == 0)
        perAddress_.erase(count);
    connections_.erase(entry);
    asio::post(context_, [keep] {});
    admitWaiting();
    updateAccepting();
}

void HTTPServer::admitWaiting()
{
    for (auto it = waiting_.begin(); it != waiting_.end() && connections_.size() < limits_.maxConnections;) {
        if (activeFrom(it->address) >= limits_.maxConnectionsPerAddress) {
            ++it;
            continue;
        }
        Waiting next = std::move(*it);
        it = waiting_.erase(it);
        admit(std::move(next.socket), std::move(next.address));
    }
}

bool HTTPServer::othersWaitFor(const Connection& connection) const
{
    if (connections_.size() >= limits_.maxConnections && listener_ && listener_->hasClientsWaiting())
        return true;
    auto found = connections_.find(const_cast<Connection*>(&connection));
    return found != connections_.end() && waitingFrom(found->second.address) > 0;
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
    auto now = platform::Clock::now();
    // Deadlines first: a connection that closes itself now reports its death on a later turn.
    std::vector<std::shared_ptr<Connection>> all;
    for (const auto& [key, entry] : connections_)
        all.push_back(entry.connection);
    for (const auto& connection : all)
        connection->checkDeadlines(now);
    // At the cap newcomers wait unseen in the listen queue; an address at its share has its
    // own waiting list. Either way the longest idle connection that may make room gives way.
    std::vector<std::string> crowded;
    if (connections_.size() >= limits_.maxConnections)
        crowded.emplace_back();
    for (const auto& waiting : waiting_) {
        if (std::find(crowded.begin(), crowded.end(), waiting.address) == crowded.end())
            crowded.push_back(waiting.address);
    }
    for (const auto& address : crowded) {
        if (Connection* idle = evictionCandidate(address, now)) {
            idle->abandon();
            release(connections_.find(idle));
        }
    }
}

HTTPServer::Connection* HTTPServer::evictionCandidate(const std::string& address, platform::Clock::TimePoint now) const
{
    Connection* oldest = nullptr;
    platform::Clock::TimePoint oldestSince = now - platform::Clock::duration(limits_.idleEviction);
    for (const auto& [key, entry] : connections_) {
        if (!address.empty() && entry.address != address)
            continue;
        auto since = entry.connection->idleSince();
        if (since && *since <= oldestSince) {
            oldest = key;
            oldestSince = *since;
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
