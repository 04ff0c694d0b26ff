#pragma once

#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"

#include <memory>

class FtpConnection;

// One data connection of an FTP session: sends a listing or a file and tells the control
// connection when the last byte went out or when the connection broke first. Bytes a client
// sends here are dropped: nothing is ever stored.
class FtpDataConnection : public TarnSocketDelegate {
public:
    enum ConnectionState { UploadAnnounced = 0, Writing = 1, Idle = 2, DataReceived = 3 };

    // A write that moves nothing for `writeTimeout` seconds ends the connection.
    FtpDataConnection(std::shared_ptr<TarnSocket> socket, FtpConnection& connection, double writeTimeout);
    ~FtpDataConnection() override;
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    void writeData(clients::Bytes data);
    void writeFile(clients::FileRegion region);
    void closeConnection();

    int connectionState() const { return connectionState_; }
    void setConnectionState(int state) { connectionState_ = state; }
    std::string connectedHost() const { return dataSocket_->connectedHost(); }
    std::uint64_t bytesMoved() const { return dataSocket_->bytesMoved(); }

    bool onReadStreamEnded(TarnSocket& socket) override;
    void onSocketWillDisconnectWithError(TarnSocket& socket, const TarnSocketError* error) override;
    void onSocketDidDisconnect(TarnSocket& socket) override;
    void onSocketDidWriteDataWithTag(TarnSocket& socket, long tag) override;
    void onSocketDidReadDataWithTag(TarnSocket& socket, std::string_view data, long tag) override;

private:
    void reportEnd();

    std::shared_ptr<TarnSocket> dataSocket_;
    FtpConnection& ftpConnection_;
    double writeTimeout_;
    int connectionState_ = Idle;
    bool endReported_ = false;
};
