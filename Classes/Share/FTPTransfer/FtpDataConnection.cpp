/*
 * Wraps one data socket of an FTP session and reports its progress to the owning FtpConnection.
 * writeData and writeFile set the state to Writing, and a finished write sets Idle and calls
 * didReceiveDataWritten. Either disconnect callback leads to reportEnd, which calls
 * didFinishReading at most once. closeConnection marks the end as already reported, so a
 * deliberate close is not reported.
 */
#include "Classes/Share/FTPTransfer/FtpDataConnection.h"

#include "Classes/Share/FTPTransfer/FtpConnection.h"

FtpDataConnection::FtpDataConnection(std::shared_ptr<TarnSocket> socket, FtpConnection& connection, double writeTimeout)
    : dataSocket_(std::move(socket))
    , ftpConnection_(connection)
    , writeTimeout_(writeTimeout)
{
    dataSocket_->setDelegate(this);
    // A download is one system call however large the file, and the run loop stays free for the
    // sessions meanwhile.
    dataSocket_->sendFilesWhole();
    // A read is posted from the start so that bytes the client sends reach
    // onSocketDidReadDataWithTag, which only records DataReceived and keeps nothing.
    dataSocket_->readDataWithTimeoutTag(-1, 0);
}

FtpDataConnection::~FtpDataConnection()
{
    // The delegate is cleared before disconnecting so the disconnect cannot call back into an
    // object being destroyed.
    dataSocket_->setDelegate(nullptr);
    dataSocket_->disconnect();
}

void FtpDataConnection::writeData(clients::Bytes data)
{
    connectionState_ = Writing;
    dataSocket_->writeDataWithTimeoutTag(std::move(data), writeTimeout_, 0);
}

void FtpDataConnection::writeFile(clients::FileRegion region)
{
    connectionState_ = Writing;
    dataSocket_->writeFileWithTimeoutTag(std::move(region), writeTimeout_, 0);
}

void FtpDataConnection::closeConnection()
{
    endReported_ = true;
    dataSocket_->setDelegate(nullptr);
    dataSocket_->disconnect();
}

bool FtpDataConnection::onReadStreamEnded(TarnSocket&)
{
    // A client that stops sending may still be reading what we send.
    return connectionState_ == UploadAnnounced || connectionState_ == DataReceived;
}

void FtpDataConnection::onSocketWillDisconnectWithError(TarnSocket&, const TarnSocketError*)
{
    reportEnd();
}

void FtpDataConnection::onSocketDidDisconnect(TarnSocket&)
{
    reportEnd();
}

void FtpDataConnection::onSocketDidWriteDataWithTag(TarnSocket&, long)
{
    // The state is back to Idle before the control connection is told, so its handler already sees
    // Idle.
    connectionState_ = Idle;
    ftpConnection_.didReceiveDataWritten();
}

void FtpDataConnection::onSocketDidReadDataWithTag(TarnSocket&, std::string_view, long)
{
    connectionState_ = DataReceived;
}

void FtpDataConnection::reportEnd()
{
    // Set by the first disconnect callback or by closeConnection, so didFinishReading runs once at
    // most.
    if (endReported_)
        return;
    endReported_ = true;
    ftpConnection_.didFinishReading();
}
