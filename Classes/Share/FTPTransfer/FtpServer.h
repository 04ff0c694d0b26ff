#pragma once

#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"
#include "Classes/Share/FTPTransfer/FtpNotifyObject.h"
#include "Classes/Share/FTPTransfer/FtpVirtualTree.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FtpConnection;

// What the FTP server allows each session and all of them together.
struct FtpServerLimits {
    // Seconds a session may go without a command (a transfer under way does not count).
    double controlIdleTimeout = 300;
    double passiveAcceptTimeout = 60;
    double writeTimeout = 60;
    std::size_t maxSessions = 32;
    std::size_t maxSessionsPerAddress = 4;
};

// The FTP server of WiFi sharing: listens for control connections and keeps one session per
// client over the read-only virtual tree of the library.
//
// Sessions are shared fairly: one address holds a few at most, and once the server is full it
// takes no one new (newcomers wait in the system's backlog) until a session ends. An idle session
// (one waiting for a command, no transfer under way) gives way to a newcomer at once: the longest
// idle of the newcomer's own address when that address is at its share, else the longest idle of
// all when the server is full. A newcomer whose address is at its share, every session of it
// busy, is turned away.
class FtpServer : public TarnSocketDelegate {
public:
    using Limits = FtpServerLimits;

    // Listens on `port` on every interface (or on `address`); empty when it cannot listen.
    static std::shared_ptr<FtpServer> initWithPortWithDirNotifyObject(asio::io_context& context, std::uint16_t port,
        const std::filesystem::path& dir, std::shared_ptr<FtpNotifyObject> notifyObject,
        std::shared_ptr<const VKSharedMedia> media, const Limits& limits = {}, const std::string& address = "");

    FtpServer(asio::io_context& context, std::shared_ptr<TarnSocket> listenSocket, FtpVirtualTree tree,
        std::map<std::string, std::string> commands, std::shared_ptr<FtpNotifyObject> notifyObject,
        const Limits& limits);
    ~FtpServer() override;
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void stopFtpServer();
    void closeConnection(FtpConnection& connection);
    // Told by a session that waits for a command now: a newcomer may take its place.
    void sessionDidBecomeIdle();
    // Passed on to the notify object.
    void didReceiveFileListChanged();

    asio::io_context& context() const { return context_; }
    const Limits& limits() const { return limits_; }
    const FtpVirtualTree& tree() const { return tree_; }
    const std::filesystem::path& baseDir() const { return tree_.baseDir(); }
    // Lower-case command word to handler name, from the bundle's "ftp_commands" list.
    const std::map<std::string, std::string>& commands() const { return commands_; }
    std::uint16_t portNumber() const { return listenSocket_ ? listenSocket_->localPort() : 0; }
    std::size_t connectionCount() const { return connections_.size() + leaving_.size(); }

    void onSocketDidAcceptNewSocket(TarnSocket& socket, std::shared_ptr<TarnSocket> newSocket) override;
    void onSocketHasClientsWaiting(TarnSocket& socket) override;
    void onSocketDidDisconnect(TarnSocket& socket) override;

private:
    static std::map<std::string, std::string> loadCommands();
    std::size_t sessionsFrom(const std::string& address) const;
    void turnAway(std::shared_ptr<TarnSocket> socket);
    void updateAccepting();
    // Closes the session idle longest of `address` ("" for any); false when none is idle.
    bool giveWay(const std::string& address);
    // The session of `address` ("" for any) that has gone longest without a command; end() when
    // every one is busy.
    std::vector<std::shared_ptr<FtpConnection>>::iterator longestIdle(const std::string& address);

    asio::io_context& context_;
    std::shared_ptr<TarnSocket> listenSocket_;
    std::shared_ptr<FtpNotifyObject> notificationObject_;
    std::vector<std::shared_ptr<FtpConnection>> connections_;
    // Sessions closed to make room, until their last reply has gone out.
    std::vector<std::shared_ptr<FtpConnection>> leaving_;
    // Clients over their address's share, until their refusal has been sent.
    std::vector<std::shared_ptr<TarnSocket>> turnedAway_;
    std::map<std::string, std::string> commands_;
    FtpVirtualTree tree_;
    const Limits limits_;
};
