/*
 * Runs the FTP listener and decides, for each accepted socket, whether it becomes a session, waits
 * or is refused. onSocketDidAcceptNewSocket checks the address's share and puts the socket in the
 * WaitingLine. admitWaiting then moves waiting sockets into connections_ while a session is free
 * or GivingWay yields one to close. Sessions closed to make room move to leaving_ and still count
 * for their address; refused sockets sit in turnedAway_ until they disconnect. Removal from every
 * list goes through releaseLater, so no object is destroyed within its own callback.
 */
#include "Classes/Share/FTPTransfer/FtpServer.h"

#include "Classes/Share/FTPTransfer/FtpConnection.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

#include <asio/post.hpp>

#include <algorithm>

namespace {

template <typename List, typename T> bool releaseLater(asio::io_context& context, List& list, const T& item)
{
    // Matches by raw address. It returns false when the item is not in the list, so a caller can
    // try the next list.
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
    // If the folder cannot be made canonical, the path is used as given.
    std::error_code error;
    auto baseDir = std::filesystem::weakly_canonical(dir, error);
    // The socket is created without a delegate because the server needs the socket in its
    // constructor; the delegate is set once the server exists.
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
    , waiting_(limits.maxWaiting)
    , givingWay_(
          [this](const clients::GivingWay<FtpConnection>::Visitor& visit) {
              // Only connections_ is offered, so a session already in leaving_ is never chosen to
              // give way again.
              for (const auto& connection : connections_)
                  visit(*connection, connection->peerAddress());
          },
          [this] { admitWaiting(); })
{
    givingWay_.start();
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
    // A missing resource, an unreadable file or a non-dictionary root each give an empty map.
    if (!table)
        return commands;
    for (std::size_t i = 0; i < table->size(); ++i) {
        // Entries whose value is not a string are skipped.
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
    givingWay_.stop();
    // Drops the server's references to waiting, live, leaving and refused sockets; the destructor
    // calls this as well.
    waiting_.clear();
    connections_.clear();
    leaving_.clear();
    turnedAway_.clear();
}

void FtpServer::closeConnection(FtpConnection& connection)
{
    // A session found in either list frees a place, so waiting clients get another chance.
    if (releaseLater(context_, connections_, connection) || releaseLater(context_, leaving_, connection))
        admitWaiting();
}

void FtpServer::sessionDidBecomeIdle(const FtpConnection& connection)
{
    if (waiting_.empty())
        return;
    // A session that names no time is not offered as a place.
    if (auto from = connection.givesWayFrom())
        givingWay_.placeMayGiveWayFrom(*from);
}

void FtpServer::didReceiveFileListChanged()
{
    if (notificationObject_)
        notificationObject_->didReceiveFileListChanged();
}

std::size_t FtpServer::sessionsFrom(const std::string& address) const
{
    auto from = [&](const auto& connection) { return connection->peerAddress() == address; };
    // Sessions in leaving_ still count, so an address cannot regain its share before its closing
    // sessions are gone.
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), from)
        + std::count_if(leaving_.begin(), leaving_.end(), from));
}

void FtpServer::onSocketDidAcceptNewSocket(TarnSocket&, std::shared_ptr<TarnSocket> newSocket)
{
    // One of its own makes room when the address is at its share: no other address gives way to it.
    const std::string address = newSocket->connectedHost();
    const std::size_t sessions = sessionsFrom(address);
    // With a share of 4: an address holding 4 sessions can only replace one of its own, and the
    // newcomer is then admitted directly, bypassing the line.
    if (sessions >= limits_.maxSessionsPerAddress) {
        if (giveWay(address))
            admit(std::move(newSocket));
        else
            turnAway(std::move(newSocket));
        return;
    }
    // Holding 3 sessions with 1 already waiting gives 3 + 1 >= 4, so this newcomer is turned away;
    // holding 2 with 1 waiting lets it queue.
    if (sessions + waiting_.from(address) >= limits_.maxSessionsPerAddress) {
        turnAway(std::move(newSocket));
        return;
    }
    // Every newcomer is seen at once, however full the server: only then can it be let in ahead
    // of a crowd that came before it from fewer addresses.
    if (auto left = waiting_.add(std::move(newSocket), address, places()))
        turnAway(std::move(left));
    admitWaiting();
}

clients::WaitingLine<TarnSocket>::Places FtpServer::places() const
{
    // Lets the WaitingLine rank waiting clients by how many sessions their address holds now.
    return [this](const std::string& address) { return sessionsFrom(address); };
}

void FtpServer::admit(std::shared_ptr<TarnSocket> socket)
{
    connections_.push_back(std::make_shared<FtpConnection>(std::move(socket), *this));
}

// Everyone waiting has room at its address: the first in turn gets a free session, or the place
// of one that may give way.
void FtpServer::admitWaiting()
{
    // connections_ excludes leaving_, so each giveWay("") frees exactly one place, and the loop
    // admits one client into it.
    while (!waiting_.empty() && (connections_.size() < limits_.maxSessions || giveWay("")))
        admit(waiting_.take(waiting_.first(places())).socket);
    // The flag tells GivingWay whether anyone still waits.
    givingWay_.scheduleNextTurn(!waiting_.empty());
}

void FtpServer::turnAway(std::shared_ptr<TarnSocket> socket)
{
    // Kept until the refusal has gone out and the socket has closed.
    socket->writeDataWithTimeoutTag(
        clients::Bytes("421 Too many connections from your address.\r\n"), limits_.writeTimeout, 0);
    socket->disconnectAfterWriting();
    turnedAway_.push_back(std::move(socket));
}

bool FtpServer::giveWay(const std::string& address)
{
    // The chosen session must still be in connections_; otherwise nothing gives way.
    FtpConnection* place = givingWay_.firstToGiveWayNow(address);
    auto first = std::find_if(connections_.begin(), connections_.end(),
        [place](const auto& connection) { return connection.get() == place; });
    if (!place || first == connections_.end())
        return false;
    // The session is moved to leaving_ before giveWay(), so a closeConnection it triggers finds it
    // there.
    std::shared_ptr<FtpConnection> leaving = std::move(*first);
    connections_.erase(first);
    leaving_.push_back(leaving);
    leaving->giveWay();
    return true;
}

void FtpServer::onSocketDidDisconnect(TarnSocket& socket)
{
    // Only refused sockets are released here; sessions leave through closeConnection.
    releaseLater(context_, turnedAway_, socket);
}
