#pragma once

#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"
#include "Classes/Share/FTPTransfer/FtpCommandParser.h"
#include "Clients/MovementMeter.h"
#include "Platform/Foundation/Clock.h"

#include <asio/steady_timer.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FtpDataConnection;
class FtpServer;

// One FTP control connection: frames command lines, finds each command's handler through the
// server's command table, and runs data transfers over passive or active data connections.
// Read-only: listings and downloads work, everything that would change the tree is refused.
class FtpConnection : public TarnSocketDelegate {
public:
    enum TransferMode { Passive = 0, ExtendedPassive = 1, Active = 2, LongActive = 3, ExtendedActive = 4 };
    // Replies that may wait for a client that sends commands without reading the answers;
    // beyond them its further commands stay unread until the replies drain.
    static constexpr std::size_t maxQueuedReplies = 64;
    using Arguments = std::vector<std::string>;
    using Handler = void (FtpConnection::*)(const Arguments&);

    FtpConnection(std::shared_ptr<TarnSocket> socket, FtpServer& server);
    ~FtpConnection() override;
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // The handler a command-table name ("doUser:") stands for; null when there is none.
    static Handler handlerNamed(const std::string& name);

    void sendMessage(const std::string& message);
    std::string visibleCurrentDir() const;
    const std::string& currentDir() const { return currentDir_; }
    int transferMode() const { return transferMode_; }
    // The client's address, as the server counts its sessions.
    const std::string& peerAddress() const { return peerAddress_; }
    // From when the session may be closed to make room for a newcomer: idleGrace after its last
    // reply went out while it waits for the next command with nothing of it come, lineGrace after
    // a command line began to come that is still not whole, or once its control and data
    // connections have moved too little for a while (see FtpServerLimits::stall), whatever it is
    // doing: waiting for a data connection, sending a download or a reply.
    std::optional<platform::Clock::TimePoint> givesWayFrom() const;
    // Reads what its connections have moved so far.
    void noteMovement(platform::Clock::TimePoint now);
    // Closes the session, cutting a transfer under way, with replies that say why, so that a
    // newcomer gets its place.
    void giveWay();

    // Told by the data connection.
    void didReceiveDataWritten();
    void didFinishReading();

    void doUser(const Arguments& arguments);
    void doPass(const Arguments& arguments);
    void doQuit(const Arguments& arguments);
    void doStat(const Arguments& arguments);
    void doFeat(const Arguments& arguments);
    void doSyst(const Arguments& arguments);
    void doNoop(const Arguments& arguments);
    void doAbor(const Arguments& arguments);
    void doPwd(const Arguments& arguments);
    void doCwd(const Arguments& arguments);
    void doCdUp(const Arguments& arguments);
    void doType(const Arguments& arguments);
    void doOpts(const Arguments& arguments);
    void doMlst(const Arguments& arguments);
    void doDele(const Arguments& arguments);
    void doMkdir(const Arguments& arguments);
    void doSize(const Arguments& arguments);
    void doRnfr(const Arguments& arguments);
    void doRnto(const Arguments& arguments);
    void doList(const Arguments& arguments);
    void doNlst(const Arguments& arguments);
    void doRetr(const Arguments& arguments);
    void doStor(const Arguments& arguments);
    void doPasv(const Arguments& arguments);
    void doEpsv(const Arguments& arguments);
    void doPort(const Arguments& arguments);
    void doEprt(const Arguments& arguments);
    void doLprt(const Arguments& arguments);

    void onSocketDidAcceptNewSocket(TarnSocket& socket, std::shared_ptr<TarnSocket> newSocket) override;
    void onSocketDidConnectToHostPort(TarnSocket& socket, const std::string& host, std::uint16_t port) override;
    void onSocketDidReadDataWithTag(TarnSocket& socket, std::string_view data, long tag) override;
    void onSocketDidWriteDataWithTag(TarnSocket& socket, long tag) override;
    void onSocketWillDisconnectWithError(TarnSocket& socket, const TarnSocketError* error) override;
    void onSocketDidDisconnect(TarnSocket& socket) override;

private:
    struct Payload {
        clients::Bytes bytes;
        std::optional<clients::FileRegion> file;
        bool empty() const { return file ? file->length == 0 : bytes.empty(); }
    };

    void takeCommands();
    // Notes from when the bytes left over after the last whole line have been coming.
    void notePartialLine();
    void processCommand(const Arguments& words);
    static std::string fileNameFromArgs(const Arguments& arguments);
    bool needsArgument(const Arguments& arguments);
    bool acceptsActivePort(std::optional<std::uint16_t> port);
    // From when it may give way for being idle or for a command line that does not come whole.
    std::optional<platform::Clock::TimePoint> idleGivesWayFrom() const;
    std::uint64_t bytesMoved() const;
    void restartIdleTimer();
    void closeWithReply(const std::string& reply);
    bool changedCurrentDirectoryTo(const std::string& path);
    void sendListing(const Arguments& arguments, bool namesOnly);
    void startTransfer(const std::string& openingReply, Payload payload);
    void sendQueuedData();
    void setTransferInProgress(bool inProgress);
    void openDataSocket(std::uint16_t port);
    void openPassiveListener();
    void dataPathFailed();
    void closeDataPaths();
    void controlDidClose();
    template <typename T> void retire(std::shared_ptr<T> object);

    std::shared_ptr<TarnSocket> connectionSocket_;
    FtpServer& server_;
    FtpCommandParser parser_;
    // The data socket of the latest mode command: listening in passive modes, connecting in
    // active ones; gone once its data connection is made.
    std::shared_ptr<TarnSocket> dataSocket_;
    std::shared_ptr<FtpDataConnection> dataConnection_;
    asio::steady_timer passiveTimer_;
    asio::steady_timer idleTimer_;
    // When the last reply (or the greeting) had gone out whole.
    platform::Clock::TimePoint lastReply_ = platform::Clock::now();
    // When the first byte of a command line still not whole came.
    std::optional<platform::Clock::TimePoint> lineStarted_;
    clients::MovementMeter movement_;
    std::string peerAddress_;
    std::optional<Payload> queuedData_;
    std::uint16_t dataPort_ = 2001;
    int transferMode_ = Passive;
    bool transferInProgress_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool repliesBackedUp_ = false;
    std::string currentUser_;
    std::string currentDir_ = "/";
};
