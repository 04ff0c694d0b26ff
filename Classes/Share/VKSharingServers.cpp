/*
 * Keeps one shared instance that starts and stops an HTTP server and an FTP server. Both serve the
 * documents directory on the main run loop and listen on the configured address. Each start first
 * stops any running server of that kind, so a second start replaces the first instead of adding
 * another. The media and upload space are taken when a server starts, so later setSharedMedia or
 * setUploadSpace calls reach only servers started after them.
 */
#include "Classes/Share/VKSharingServers.h"

#include "Classes/Share/FTPTransfer/FtpServer.h"
#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"
#include "Classes/Share/WiFiSharing/VKHTTPConnection.h"
#include "Classes/Share/WiFiSharing/VKLibrarySharedMedia.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Services/NetworkInterfaces.h"

std::shared_ptr<VKSharingServers> VKSharingServers::shared()
{
    static platform::Singleton<VKSharingServers> instance;
    // The lambda is the factory the Singleton is given for building the instance it hands out.
    return instance.get([] { return std::make_shared<VKSharingServers>(); });
}

VKSharingServers::VKSharingServers() = default;

VKSharingServers::~VKSharingServers()
{
    // Stopping the web server also frees the HTTPFileResponse temp buffer that startWebServer
    // prepared.
    stopWebServer();
    stopFtpServer();
}

std::shared_ptr<const VKSharedMedia> VKSharingServers::media() const
{
    // With no media set, each call builds a fresh library media object; nothing is stored in
    // media_.
    return media_ ? media_ : std::make_shared<VKLibrarySharedMedia>();
}

std::optional<std::uint16_t> VKSharingServers::startWebServer(const clients::HTTPServer::Limits& limits)
{
    // Stop comes before prepareTempBuffer because stopping frees the buffer; in the other order
    // the new buffer would be freed at once.
    stopWebServer();
    HTTPFileResponse::prepareTempBuffer();
    auto media = this->media();
    auto space = uploadSpace_ ? uploadSpace_ : std::make_shared<VKUploadSpace>();
    auto server = std::make_unique<clients::HTTPServer>(platform::RunLoop::main().context(), limits);
    server->setType("_http._tcp.");
    server->setDocumentRoot(platform::Paths::documentsDirectory());
    server->setInterface(listeningAddress_);
    // The factory captures media and space by value, so every connection keeps the objects that
    // were current at start.
    server->setConnectionFactory(
        [media, space](std::shared_ptr<clients::AsyncSocket> socket, clients::HTTPServer& owner) {
            return std::make_shared<VKHTTPConnection>(std::move(socket), owner, media, space);
        });
    std::error_code error;
    if (!server->start(error))
        return std::nullopt;
    // The port is read before the move, because the local pointer is empty afterwards.
    std::uint16_t port = server->listeningPort();
    webServer_ = std::move(server);
    return port;
}

void VKSharingServers::stopWebServer()
{
    HTTPFileResponse::freeTempBuffer();
    webServer_.reset();
}

bool VKSharingServers::isWebServerRunning() const
{
    return webServer_ && webServer_->isRunning();
}

std::optional<std::uint16_t> VKSharingServers::startFtpServer(std::uint16_t port)
{
    stopFtpServer();
    auto media = this->media();
    // The browser that starts the server has nothing to be told when files change.
    ftpServer_ = FtpServer::initWithPortWithDirNotifyObject(platform::RunLoop::main().context(), port,
        platform::Paths::documentsDirectory(), nullptr, media, {}, listeningAddress_);
    // A null result leaves ftpServer_ empty, so isFtpServerRunning reports false.
    if (!ftpServer_)
        return std::nullopt;
    return ftpServer_->portNumber();
}

void VKSharingServers::stopFtpServer()
{
    ftpServer_.reset();
}

std::optional<std::string> VKSharingServers::sharingAddress()
{
    return platform::NetworkInterfaces::sharingAddress();
}
