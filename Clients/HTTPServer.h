#pragma once

#include "Clients/AsyncSocket.h"
#include "Clients/GivingWay.h"
#include "Clients/MovementMeter.h"
#include "Clients/ServicePublisher.h"
#include "Clients/WaitingLine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Foundation/Timer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace clients {

// Posted by a connection when its socket has closed, with itself (as an HTTPServer::Connection)
// for the object; the server that keeps it lets it go.
inline constexpr std::string_view HTTPConnectionDidDie = "HTTPConnectionDidDie";

// What the web server and each of its connections keep to (see HTTPServer).
struct HTTPServerLimits {
    std::size_t maxConnections = 64;
    std::size_t maxConnectionsPerAddress = 16;
    // Connections of one address waiting for one of its places; further ones are closed.
    std::size_t maxWaitingPerAddress = 96;
    // Connections waiting for a place, of all addresses together (see WaitingLine).
    std::size_t maxWaiting = 256;
    // An idle connection gives way to a newcomer only once it has waited this long for a request:
    // until then a request its client sent as the last reply ended may still be on its way.
    double idleGrace = 1;
    // A request head still not whole this long after its first byte gives way as an idle
    // connection does: a client that starts a request and stops holds no place.
    double headGrace = 3;
    // Any connection, whatever it is doing, that has moved less than this gives way too: a
    // client that reads a reply a byte at a time, or not at all, holds no place.
    StallLimits stall;
    // What each connection keeps to: no byte at all between requests for this long; a
    // request head complete this long after its first byte; a body that keeps at least
    // bodyMinimumRate bytes a second over any bodyRateWindow seconds; a reply's piece taken
    // by the client within writeTimeout.
    double idleTimeout = 60;
    double headDeadline = 20;
    double bodyRateWindow = 30;
    std::uint64_t bodyMinimumRate = 1024;
    double writeTimeout = 30;
};

// The embeddable web server: listens, makes a connection object of the caller's kind for each
// accepted socket, keeps it until the connection posts HTTPConnectionDidDie, and announces
// itself on the local network. It knows nothing of HTTP itself; its connections do.
//
// No one client can keep the others out: a client address holds at most a share of the places.
// Newcomers that find no place wait, accepted and unread, in a bounded line (see WaitingLine):
// those of an address at its share for one of its own places, the others for any. An idle
// connection (a kept-alive one between requests, nothing of the next one come) gives way to
// whoever waits once it has been idle for idleGrace, as browsers expect of a server that closes
// kept-alive connections: the longest idle of the newcomer's own address when that address is at
// its share, else the longest idle of all when the server is full. A head that has been coming
// for headGrace gives way in the same way, and so does any connection that has moved too little
// (see StallLimits) while reading a body or sending a reply; one that moves at a client's pace
// never does (see GivingWay). Meanwhile busy connections close after their reply, saying so in
// it, so that the waiting take turns and no request a client has sent is lost.
class HTTPServer : public AsyncSocket::Delegate {
public:
    using Limits = HTTPServerLimits;

    class Connection {
    public:
        virtual ~Connection() = default;
        // Closes the connection without reporting back; the server is letting it go.
        virtual void abandon() = 0;
        // Called about once a second; a connection past one of its deadlines closes itself.
        virtual void checkDeadlines(platform::Clock::TimePoint now) = 0;
        // From when it may be closed to make room for a newcomer: idleGrace after it began to wait
        // for a request of which nothing has come, not even a byte still unread, headGrace after
        // the first byte of a head that is still not whole, or once it has moved too little for
        // a while (see StallLimits), whatever it is doing. The earlier it is, the sooner it goes.
        virtual std::optional<platform::Clock::TimePoint> givesWayFrom() const = 0;
        // Reads what its connection has moved so far (see GivingWay).
        virtual void noteMovement(platform::Clock::TimePoint now) = 0;
    };
    using ConnectionFactory
        = std::function<std::shared_ptr<Connection>(std::shared_ptr<AsyncSocket> socket, HTTPServer& server)>;

    explicit HTTPServer(asio::io_context& context, Limits limits = Limits());
    ~HTTPServer() override;
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    void setType(std::string type) { type_ = std::move(type); }
    void setConnectionFactory(ConnectionFactory factory) { factory_ = std::move(factory); }
    void setDocumentRoot(std::filesystem::path root) { documentRoot_ = std::move(root); }
    // "" listens on every interface; tests use "localhost".
    void setInterface(std::string address) { interface_ = std::move(address); }

    [[nodiscard]] bool start(std::error_code& error);
    void stop();
    bool isRunning() const { return listener_ && listener_->isListening(); }
    std::uint16_t listeningPort() const;
    // The real path of the document root once started.
    const std::filesystem::path& documentRoot() const { return documentRoot_; }
    asio::io_context& context() const { return context_; }
    const Limits& limits() const { return limits_; }
    std::size_t connectionCount() const { return connections_.size(); }
    std::size_t waitingCount() const { return waiting_.size(); }
    // Whether a connection should close after its reply to let another in: a connection of its
    // address waits, or the server is full and a newcomer of an address with room waits.
    bool othersWaitFor(const Connection& connection) const;
    // Told by a connection that waits for its next request now: whoever waits may get its place
    // once it has waited long enough.
    void connectionDidBecomeIdle(const Connection& connection);

    void socketDidAcceptNewSocket(AsyncSocket& listener, std::shared_ptr<AsyncSocket> socket) override;

private:
    struct Entry {
        std::shared_ptr<Connection> connection;
        std::string address;
    };

    void admit(std::shared_ptr<AsyncSocket> socket, std::string address);
    void connectionDidDie(const void* connection);
    // Lets the connection go and gives its place to whoever waits for it.
    void release(std::unordered_map<Connection*, Entry>::iterator entry);
    // Lets the connection go, its place kept for the caller.
    void forget(std::unordered_map<Connection*, Entry>::iterator entry);
    // Closes the connection of `address` ("" for any) that may give way first, if one may now.
    bool giveWay(const std::string& address);
    void admitWaiting();
    // Lets the first in turn that can get a place in; false when none can now.
    bool admitNext();
    void sweep();
    WaitingLine<AsyncSocket>::Places places() const;
    std::size_t activeFrom(const std::string& address) const;

    asio::io_context& context_;
    const Limits limits_;
    std::shared_ptr<AsyncSocket> listener_;
    std::unordered_map<Connection*, Entry> connections_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    WaitingLine<AsyncSocket> waiting_;
    std::unique_ptr<platform::Timer> sweeper_;
    GivingWay<Connection> givingWay_;
    ConnectionFactory factory_;
    ServicePublisher publisher_;
    std::filesystem::path documentRoot_;
    std::string type_;
    std::string name_ = "Pelmo";
    std::string interface_;
    platform::NotificationToken deaths_;
    // Set while admitWaiting runs: a connection it lets in may die at once, which would come back.
    bool admitting_ = false;
};

}
