#include "Clients/HTTPServer.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <asio/post.hpp>

#include <malloc.h>

namespace clients {

HTTPServer::HTTPServer(asio::io_context& context)
    : context_(context)
    , deaths_(platform::NotificationCenter::defaultCenter().addObserver("HTTPConnectionDidDie", nullptr,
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
    // Every reply allocates and frees a body's worth of memory; without this the allocator hands
    // the top of the heap back to the system after each one and faults it in again for the next.
    ::mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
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
    if (!type_.empty())
        publisher_.publish(name_, type_, listeningPort());
    return true;
}

void HTTPServer::stop()
{
    publisher_.withdraw();
    if (listener_) {
        listener_->setDelegate(nullptr);
        listener_->disconnect();
        listener_.reset();
    }
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& [key, connection] : connections)
        connection->abandon();
}

std::uint16_t HTTPServer::listeningPort() const
{
    return listener_ ? listener_->localPort() : 0;
}

void HTTPServer::socketDidAcceptNewSocket(AsyncSocket&, std::shared_ptr<AsyncSocket> socket)
{
    // Past the cap the socket is closed at once; a client retries later.
    if (!factory_ || connections_.size() >= maxConnections_) {
        socket->setDelegate(nullptr);
        socket->disconnect();
        return;
    }
    auto connection = factory_(socket, *this);
    if (connection)
        connections_.emplace(connection.get(), std::move(connection));
}

void HTTPServer::connectionDidDie(const void* connection)
{
    // Released on the next turn: the connection is still inside its own callback. Another
    // server's connection is not found here.
    auto found = connections_.find(static_cast<Connection*>(const_cast<void*>(connection)));
    if (found == connections_.end())
        return;
    auto keep = std::move(found->second);
    connections_.erase(found);
    asio::post(context_, [keep] {});
}

}
