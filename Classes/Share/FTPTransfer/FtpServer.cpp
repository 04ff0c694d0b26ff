#include "Classes/Share/FTPTransfer/FtpServer.h"

#include "Classes/Share/FTPTransfer/FtpConnection.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

#include <asio/post.hpp>

#include <algorithm>

FtpServer::Limits& FtpServer::limits()
{
    static Limits shared;
    return shared;
}

std::shared_ptr<FtpServer> FtpServer::initWithPortWithDir(asio::io_context& context, std::uint16_t port,
    const std::filesystem::path& dir, std::shared_ptr<const VKSharedMedia> media, const std::string& address)
{
    std::error_code error;
    auto baseDir = std::filesystem::weakly_canonical(dir, error);
    auto listenSocket = TarnSocket::initWithDelegate(context, nullptr);
    auto server = std::make_shared<FtpServer>(
        context, listenSocket, FtpVirtualTree(error ? dir : baseDir, std::move(media)), loadCommands());
    listenSocket->setDelegate(server.get());
    TarnSocketError listenError;
    if (!listenSocket->acceptOnAddressPortError(address, port, listenError))
        return nullptr;
    return server;
}

FtpServer::FtpServer(asio::io_context& context, std::shared_ptr<TarnSocket> listenSocket, FtpVirtualTree tree,
    std::map<std::string, std::string> commands)
    : context_(context)
    , listenSocket_(std::move(listenSocket))
    , commands_(std::move(commands))
    , tree_(std::move(tree))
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
    turnedAway_.clear();
}

void FtpServer::closeConnection(FtpConnection& connection)
{
    auto found = std::find_if(connections_.begin(), connections_.end(),
        [&](const auto& candidate) { return candidate.get() == &connection; });
    if (found == connections_.end())
        return;
    // Released on the next turn: the connection is inside its own callback now.
    asio::post(context_, [keep = std::move(*found)] {});
    connections_.erase(found);
}

void FtpServer::onSocketDidAcceptNewSocket(TarnSocket&, std::shared_ptr<TarnSocket> newSocket)
{
    if (connections_.size() >= limits().maxSessions) {
        // Kept until the refusal has gone out and the socket has closed.
        newSocket->writeDataWithTimeoutTag(clients::Bytes("421 Too many connections.\r\n"), limits().writeTimeout, 0);
        newSocket->disconnectAfterWriting();
        turnedAway_.push_back(std::move(newSocket));
        return;
    }
    connections_.push_back(std::make_shared<FtpConnection>(std::move(newSocket), *this));
}

void FtpServer::onSocketDidDisconnect(TarnSocket& socket)
{
    auto found = std::find_if(
        turnedAway_.begin(), turnedAway_.end(), [&](const auto& candidate) { return candidate.get() == &socket; });
    if (found == turnedAway_.end())
        return;
    asio::post(context_, [keep = std::move(*found)] {});
    turnedAway_.erase(found);
}
