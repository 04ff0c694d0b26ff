#pragma once

#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"
#include "Classes/Share/FTPTransfer/FtpVirtualTree.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FtpConnection;

// The FTP server of WiFi sharing: listens for control connections and keeps one session per
// client over the read-only virtual tree of the library.
class FtpServer : public TarnSocketDelegate {
public:
    struct Limits {
        double controlIdleTimeout = 300;
        double passiveAcceptTimeout = 60;
        double writeTimeout = 60;
        std::size_t maxSessions = 32;
    };
    static Limits& limits();

    // Listens on `port` on every interface (or on `address`); empty when it cannot listen.
    static std::shared_ptr<FtpServer> initWithPortWithDir(asio::io_context& context, std::uint16_t port,
        const std::filesystem::path& dir, std::shared_ptr<const VKSharedMedia> media, const std::string& address = "");

    FtpServer(asio::io_context& context, std::shared_ptr<TarnSocket> listenSocket, FtpVirtualTree tree,
        std::map<std::string, std::string> commands);
    ~FtpServer() override;
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void stopFtpServer();
    void closeConnection(FtpConnection& connection);

    asio::io_context& context() const { return context_; }
    const FtpVirtualTree& tree() const { return tree_; }
    const std::filesystem::path& baseDir() const { return tree_.baseDir(); }
    // Lower-case command word to handler name, from the bundle's "ftp_commands" list.
    const std::map<std::string, std::string>& commands() const { return commands_; }
    std::uint16_t portNumber() const { return listenSocket_ ? listenSocket_->localPort() : 0; }
    std::size_t connectionCount() const { return connections_.size(); }

    void onSocketDidAcceptNewSocket(TarnSocket& socket, std::shared_ptr<TarnSocket> newSocket) override;
    void onSocketDidDisconnect(TarnSocket& socket) override;

private:
    static std::map<std::string, std::string> loadCommands();

    asio::io_context& context_;
    std::shared_ptr<TarnSocket> listenSocket_;
    std::vector<std::shared_ptr<FtpConnection>> connections_;
    // Clients beyond the cap, until their refusal has been sent.
    std::vector<std::shared_ptr<TarnSocket>> turnedAway_;
    std::map<std::string, std::string> commands_;
    FtpVirtualTree tree_;
};
