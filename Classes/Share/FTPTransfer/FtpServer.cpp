#include "Classes/Share/FTPTransfer/FtpServer.h"

#include "Classes/Share/FTPTransfer/FtpConnection.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PropertyList.h"

#include <asio/post.hpp>

#include <algorithm>

namespace {

template <typename List, typename T> bool releaseLater(asio::io_context& context, List& list, const T& item)
{
    auto found = std::find_if(
        list.begin(), list.end(), [&](const auto& candidate) { return candidate.get() == &item; });
    if (found == list.end())
        return false;
    // Released on the next turn: the item is inside its own callback now.
    asio::post(context, [keep = std::move(*found)] {});
    list.erase(found);
    return true;
}

}

std::shared_ptr<FtpServer> FtpServer::initWithPortWithDirNotifyObject(asio::io_context& context, std::uint16_t port,
    const std::filesystem::path& dir, std::shared_ptr<FtpNotifyObject> notifyObject,
    std::shared_ptr<const VKSharedMedia> media, const Limits& limits, const std::string& address)
{
    std::error_code error;
    auto baseDir = std::filesystem::weakly_canonical(dir, error);
    auto listenSocket = TarnSocket::initWithDelegate(context, nullptr);
    auto server = std::make_shared<FtpServer>(context, listenSocket,
        FtpVirtualTree(error ? dir : baseDir, std::move(media)), loadCommands(), std::move(notifyObject), limits);
    listenSocket->setDelegate(server.get());
    TarnSocketError listenError;
    if (!listenSocket->acceptOnAddressPortError(address, port, listenError))
        return nullptr;
    return server;
}

FtpServer::FtpServer(asio::io_context& context, std::shared_ptr<TarnSocket> listenSocket, FtpVirtualTree tree,
    std::map<std::string, std::string> commands, std::shared_ptr<FtpNotifyObject> notifyObject, const Limits& limits)
    : context_(context)
    , listenSocket_(std::move(listenSocket))
    , notificationObject_(std::move(notifyObject))
    , commands_(std::move(commands))
    , tree_(std::move(tree))
    , limits_(limits)
    , giveWayTimer_(context)
{
}

FtpServer::~FtpServer()
{
    stopFtpServer();
}

std::map<std::string, std::string> FtpServer::loadCommands()
{
    std::map<std::string, std::string> commands;
    auto path = platform::Bundle::main().pathForResource("ftp_commands", "plist");
    auto list = path.empty() ? std::nullopt : platform::PropertyList::readFile(path);
    const platform::Dictionary* table = list ? list->dictionary() : nullptr;
    if (!table)
        return commands;
    for (std::size_t i = 0; i < table->size(); ++i) {
        if (const std::string* name = table->valueAt(i).string())
            commands.emplace(table->keyAt(i), *name);
    }
    return commands;
}

void FtpServer::stopFtpServer()
{
    giveWayTimer_.cancel();
    if (listenSocket_) {
        listenSocket_->setDelegate(nullptr);
        listenSocket_->disconnect();
    }
    connections_.clear();
    leaving_.clear();
    turnedAway_.clear();
}

void FtpServer::closeConnection(FtpConnection& connection)
{
    if (releaseLater(context_, connections_, connection) || releaseLater(context_, leaving_, connection))
        updateAccepting();
}

void FtpServer::didReceiveFileListChanged()
{
    if (notificationObject_)
        notificationObject_->didReceiveFileListChanged();
}

std::size_t FtpServer::sessionsFrom(const std::string& address) const
{
    auto from = [&](const auto& connection) { return connection->peerAddress() == address; };
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), from)
        + std::count_if(leaving_.begin(), leaving_.end(), from));
}

void FtpServer::onSocketDidAcceptNewSocket(TarnSocket&, std::shared_ptr<TarnSocket> newSocket)
{
    if (sessionsFrom(newSocket->connectedHost()) >= limits_.maxSessionsPerAddress) {
        turnAway(std::move(newSocket));
        return;
    }
    connections_.push_back(std::make_shared<FtpConnection>(std::move(newSocket), *this));
    updateAccepting();
}

void FtpServer::turnAway(std::shared_ptr<TarnSocket> socket)
{
    // Kept until the refusal has gone out and the socket has closed.
    socket->writeDataWithTimeoutTag(
        clients::Bytes("421 Too many connections from your address.\r\n"), limits_.writeTimeout, 0);
    socket->disconnectAfterWriting();
    turnedAway_.push_back(std::move(socket));
}

void FtpServer::updateAccepting()
{
    if (!listenSocket_ || !listenSocket_->isListening())
        return;
    if (connections_.size() < limits_.maxSessions) {
        giveWayTimer_.cancel();
        listenSocket_->resumeAccepting();
        return;
    }
    listenSocket_->pauseAccepting();
    waitToGiveWay();
}

void FtpServer::waitToGiveWay()
{
    // When every session is busy with a transfer, look again after a whole waiting time.
    auto now = std::chrono::steady_clock::now();
    auto idleLongest = longestIdle();
    auto due = idleLongest == connections_.end() ? now : *(*idleLongest)->idleSince();
    giveWayTimer_.expires_at(std::max(due + platform::Clock::duration(limits_.idleBeforeGivingWay), now));
    giveWayTimer_.async_wait([this](std::error_code error) {
        if (!error)
            giveWay();
    });
}

std::vector<std::shared_ptr<FtpConnection>>::iterator FtpServer::longestIdle()
{
    auto idleLongest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        auto since = (*it)->idleSince();
        if (since && (idleLongest == connections_.end() || *since < *(*idleLongest)->idleSince()))
            idleLongest = it;
    }
    return idleLongest;
}

void FtpServer::giveWay()
{
    auto idleLongest = longestIdle();
    if (connections_.size() >= limits_.maxSessions && idleLongest != connections_.end()
        && std::chrono::steady_clock::now() - *(*idleLongest)->idleSince()
            >= platform::Clock::duration(limits_.idleBeforeGivingWay)) {
        std::shared_ptr<FtpConnection> leaving = std::move(*idleLongest);
        connections_.erase(idleLongest);
        leaving_.push_back(leaving);
        leaving->giveWay();
    }
    updateAccepting();
}

void FtpServer::onSocketDidDisconnect(TarnSocket& socket)
{
    releaseLater(context_, turnedAway_, socket);
}
