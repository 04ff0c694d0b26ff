#pragma once

#include "Clients/AsyncSocket.h"
#include "Clients/ServicePublisher.h"
#include "Platform/Foundation/NotificationToken.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

namespace clients {

// The embeddable web server: listens, makes a connection object of the caller's kind for each
// accepted socket, keeps it until the connection posts "HTTPConnectionDidDie" (with itself, as a
// Connection, for the object), and announces itself on the local network. It knows nothing of
// HTTP itself; its connections do.
class HTTPServer : public AsyncSocket::Delegate {
public:
    class Connection {
    public:
        virtual ~Connection() = default;
        // Closes the connection without reporting back; the server is letting it go.
        virtual void abandon() = 0;
    };
    using ConnectionFactory
        = std::function<std::shared_ptr<Connection>(std::shared_ptr<AsyncSocket> socket, HTTPServer& server)>;

    explicit HTTPServer(asio::io_context& context);
    ~HTTPServer() override;
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    void setType(std::string type) { type_ = std::move(type); }
    void setConnectionFactory(ConnectionFactory factory) { factory_ = std::move(factory); }
    void setDocumentRoot(std::filesystem::path root) { documentRoot_ = std::move(root); }
    // "" listens on every interface; tests use "localhost".
    void setInterface(std::string address) { interface_ = std::move(address); }
    void setMaxConnections(std::size_t count) { maxConnections_ = count; }

    [[nodiscard]] bool start(std::error_code& error);
    void stop();
    bool isRunning() const { return listener_ && listener_->isListening(); }
    std::uint16_t listeningPort() const;
    // The real path of the document root once started.
    const std::filesystem::path& documentRoot() const { return documentRoot_; }
    asio::io_context& context() const { return context_; }
    std::size_t connectionCount() const { return connections_.size(); }

    void socketDidAcceptNewSocket(AsyncSocket& listener, std::shared_ptr<AsyncSocket> socket) override;

private:
    void connectionDidDie(const void* connection);

    asio::io_context& context_;
    std::shared_ptr<AsyncSocket> listener_;
    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections_;
    ConnectionFactory factory_;
    ServicePublisher publisher_;
    std::filesystem::path documentRoot_;
    std::string type_;
    std::string name_ = "Pelmo";
    std::string interface_;
    std::size_t maxConnections_ = 64;
    platform::NotificationToken deaths_;
};

}
