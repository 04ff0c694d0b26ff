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
    , waiting_(limits.maxWaiting)
    , givingWay_(
          [this](const GivingWay<Connection>::Visitor& visit) {
              for (const auto& [key, entry] : connections_)
                  visit(*key, entry.address);
          },
          [this] { admitWaiting(); })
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
    givingWay_.start();
    if (!type_.empty())
        publisher_.publish(name_, type_, listeningPort());
    return true;
}

void HTTPServer::stop()
{
    publisher_.withdraw();
    sweeper_.reset();
    givingWay_.stop();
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
    std::string address = socket->connectedHost();
    if (!factory_ || waiting_.from(address) >= limits_.maxWaitingPerAddress) {
        socket->disconnect();
        return;
    }
    // Every newcomer is seen at once, however full the server: only then can it be let in ahead
    // of a crowd that came before it from fewer addresses.
    if (auto left = waiting_.add(std::move(socket), std::move(address), places()))
        left->disconnect();
    admitWaiting();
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
    Connection* first = givingWay_.firstToGiveWayNow(address);
    if (!first)
        return false;
    first->abandon();
    forget(connections_.find(first));
    return true;
}

void HTTPServer::admitWaiting()
{
    if (admitting_)
        return;
    admitting_ = true;
    while (admitNext()) { }
    admitting_ = false;
    givingWay_.scheduleNextTurn(!waiting_.empty());
}

// A waiting connection that finds no place gets the place of one that may give way: one of its
// own address when that address is at its share (no other address gives way to it), else any
// when the server is full.
bool HTTPServer::admitNext()
{
    // Where no one may give way ("" for anywhere), asked once for all who wait for it.
    std::vector<std::string> noneGoes;
    for (auto waiting : waiting_.inTurn(places())) {
        const bool atShare = activeFrom(waiting->address) >= limits_.maxConnectionsPerAddress;
        if (atShare || connections_.size() >= limits_.maxConnections) {
            const std::string from = atShare ? waiting->address : "";
            if (std::find(noneGoes.begin(), noneGoes.end(), from) != noneGoes.end())
                continue;
            if (!giveWay(from)) {
                noneGoes.push_back(from);
                continue;
            }
        }
        auto next = waiting_.take(waiting);
        admit(std::move(next.socket), std::move(next.address));
        return true;
    }
    return false;
}

void HTTPServer::connectionDidBecomeIdle(const Connection& connection)
{
    if (waiting_.empty())
        return;
    if (auto from = connection.givesWayFrom())
        givingWay_.placeMayGiveWayFrom(*from);
}

bool HTTPServer::othersWaitFor(const Connection& connection) const
{
    auto found = connections_.find(const_cast<Connection*>(&connection));
    if (found != connections_.end() && waiting_.from(found->second.address) > 0)
        return true;
    // At the cap, for a newcomer whose address has room.
    return connections_.size() >= limits_.maxConnections && waiting_.anyAddress([&](const std::string& address) {
        return activeFrom(address) < limits_.maxConnectionsPerAddress;
    });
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

WaitingLine<AsyncSocket>::Places HTTPServer::places() const
{
    return [this](const std::string& address) { return activeFrom(address); };
}

std::size_t HTTPServer::activeFrom(const std::string& address) const
{
    auto count = perAddress_.find(address);
    return count == perAddress_.end() ? 0 : count->second;
}

}
