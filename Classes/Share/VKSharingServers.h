#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"
#include "Classes/Share/WiFiSharing/VKUploadSpace.h"
#include "Clients/HTTPServer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class FtpServer;

// Starts and stops the two WiFi sharing servers over the Documents folder, on the main run loop.
// The browser's sharing switches and the simulator call these; each server runs until stopped.
class VKSharingServers {
public:
    static constexpr std::uint16_t ftpPort = 20000;

    static std::shared_ptr<VKSharingServers> shared();

    VKSharingServers();
    ~VKSharingServers();

    // The web server on a port the system chooses, announced as "_http._tcp.", keeping
    // `limits`; its port, or none when it could not start.
    std::optional<std::uint16_t> startWebServer(const clients::HTTPServer::Limits& limits = {});
    void stopWebServer();
    // The FTP server; its port, or none when it could not listen.
    std::optional<std::uint16_t> startFtpServer(std::uint16_t port = ftpPort);
    void stopFtpServer();
    bool isWebServerRunning() const;
    bool isFtpServerRunning() const { return ftpServer_ != nullptr; }

    // The address to show the user: the sharing interface's IPv4 address.
    static std::optional<std::string> sharingAddress();

    // Which media the servers show; the library's shared media unless a caller says otherwise.
    void setSharedMedia(std::shared_ptr<const VKSharedMedia> media) { media_ = std::move(media); }
    // The space uploads may take; the disk's unless a caller says otherwise.
    void setUploadSpace(std::shared_ptr<VKUploadSpace> space) { uploadSpace_ = std::move(space); }
    // "" listens on every interface; tests use "localhost".
    void setListeningAddress(std::string address) { listeningAddress_ = std::move(address); }

private:
    std::shared_ptr<const VKSharedMedia> media() const;

    std::unique_ptr<clients::HTTPServer> webServer_;
    std::shared_ptr<FtpServer> ftpServer_;
    std::shared_ptr<const VKSharedMedia> media_;
    std::shared_ptr<VKUploadSpace> uploadSpace_;
    std::string listeningAddress_;
};
