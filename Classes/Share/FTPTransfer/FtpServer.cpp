#include "Classes/Share/FTPTransfer/FtpServer.h"

#include "Classes/Share/FTPTransfer/FtpConnection.h"
#include "Platform/Foundation/Bundle.h"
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

void FtpServer::sessionDidBecomeIdle()
{
    // A newcomer in the backlog found no idle session when it came; now there is one.
    if (listenSocket_ && listenSocket_->hasClientsWaiting() && connections_.size() >= limits_.maxSessions)
        listenSocket_->resumeAccepting();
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
    // One of its own makes room when the address is at its share: no other address gives way to it.
    const std::string address = newSocket->connectedHost();
    if (sessionsFrom(address) >= limits_.maxSessionsPerAddress) {
        if (!giveWay(address)) {
            turnAway(std::move(newSocket));
            return;
        }
    } else if (connections_.size() >= limits_.maxSessions) {
        // A newcomer let in just as the last idle session turned busy is taken one over the count.
        giveWay("");
    }
    connections_.push_back(std::make_shared<FtpConnection>(std::move(newSocket), *this));
    updateAccepting();
}

// The newcomer is taken in before anyone gives way, so that its own address's idle session can
// make room for it when that address is at its share.
void FtpServer::onSocketHasClientsWaiting(TarnSocket& socket)
{
    if (&socket == listenSocket_.get() && longestIdle("") != connections_.end())
        listenSocket_->resumeAccepting();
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
    if (connections_.size() < limits_.maxSessions)
        listenSocket_->resumeAccepting();
    else
        listenSocket_->pauseAccepting();
}

std::vector<std::shared_ptr<FtpConnection>>::iterator FtpServer::longestIdle(const std::string& address)
{
    auto idleLongest = connections_.end();
    std::optional<std::chrono::steady_clock::time_point> idleLongestSince;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (!address.empty() && (*it)->peerAddress() != address)
            continue;
        auto since = (*it)->idleSince();
        if (since && (!idleLongestSince || *since < *idleLongestSince)) {
            idleLongest = it;
            idleLongestSince = since;
        }
    }
    return idleLongest;
}

bool FtpServer::giveWay(const std::string& address)
{
    auto idleLongest = longestIdle(address);
    if (idleLongest == connections_.end())
        return false;
    std::shared_ptr<FtpConnection> leaving = std::move(*idleLongest);
    connections_.erase(idleLongest);
    leaving_.push_back(leaving);
    leaving->giveWay();
    return true;
}

void FtpServer::onSocketDidDisconnect(TarnSocket& socket)
{
    releaseLater(context_, turnedAway_, socket);
}
