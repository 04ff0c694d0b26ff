#pragma once

#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"
#include "Classes/Share/FTPTransfer/FtpNotifyObject.h"
#include "Classes/Share/FTPTransfer/FtpVirtualTree.h"
#include "Clients/GivingWay.h"
#include "Clients/MovementMeter.h"
#include "Clients/WaitingLine.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
    // Clients waiting for a session, of all addresses together (see clients::WaitingLine).
    std::size_t maxWaiting = 256;
    // An idle session gives way to a newcomer only once its last reply has been out this long:
    // until then its client's next command may be on its way.
    double idleGrace = 1;
    // A command line still not whole this long after its first byte gives way as an idle
    // session does: a client that starts a command and stops holds no place.
    double lineGrace = 3;
    // Any session, whatever it is doing, whose control and data connections together have moved
    // less than this gives way too: one that waits for a data connection never opened, or whose
    // client reads a download a byte at a time, holds no place.
    clients::StallLimits stall;
};

// The FTP server of WiFi sharing: listens for control connections and keeps one session per
// client over the read-only virtual tree of the library.
//
// Sessions are shared fairly: one address holds a few at most, and a newcomer that finds the
// server full waits, accepted and without a greeting, in a bounded line that lets in first the
// addresses holding the least (see clients::WaitingLine). An idle session (one waiting for a
// command, nothing of it come, no transfer or reply under way) gives way to a newcomer once it
// has been idle for idleGrace, one whose command line has been coming for lineGrace does so too,
// and so does any session that has moved too little (see Limits::stall): the longest idle of the
// newcomer's own address when that address is at its share, else the longest idle of all when the
// server is full (see clients::GivingWay). A transfer that moves at a client's pace never gives
// way. A newcomer whose address is at its share, no session of it free to go, is turned away.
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
    // Told by a session that waits for a command now, or has had part of one for a while: a
    // newcomer may take its place, at once or from when it says.
    void sessionDidBecomeIdle(const FtpConnection& connection);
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
    std::size_t waitingCount() const { return waiting_.size(); }

    void onSocketDidAcceptNewSocket(TarnSocket& socket, std::shared_ptr<TarnSocket> newSocket) override;
    void onSocketDidDisconnect(TarnSocket& socket) override;

private:
    using Sessions = std::vector<std::shared_ptr<FtpConnection>>;

    static std::map<std::string, std::string> loadCommands();
    std::size_t sessionsFrom(const std::string& address) const;
    clients::WaitingLine<TarnSocket>::Places places() const;
    void admit(std::shared_ptr<TarnSocket> socket);
    void admitWaiting();
    void turnAway(std::shared_ptr<TarnSocket> socket);
    // Closes the session of `address` ("" for any) that may give way first, if one may now.
    bool giveWay(const std::string& address);

    asio::io_context& context_;
    std::shared_ptr<TarnSocket> listenSocket_;
    std::shared_ptr<FtpNotifyObject> notificationObject_;
    Sessions connections_;
    // Sessions closed to make room, until their last reply has gone out.
    Sessions leaving_;
    // Clients over their address's share, until their refusal has been sent.
    std::vector<std::shared_ptr<TarnSocket>> turnedAway_;
    std::map<std::string, std::string> commands_;
    FtpVirtualTree tree_;
    const Limits limits_;
    clients::WaitingLine<TarnSocket> waiting_;
    clients::GivingWay<FtpConnection> givingWay_;
};
