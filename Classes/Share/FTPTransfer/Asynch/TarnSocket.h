#pragma once

#include "Classes/Share/FTPTransfer/Asynch/AsyncReadPacket.h"
#include "Classes/Share/FTPTransfer/Asynch/TarnSocketDelegate.h"
#include "Classes/Share/FTPTransfer/Asynch/TarnSocketError.h"
#include "Clients/AsyncSocket.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The FTP server's socket: listens, accepts, connects, and hands every chunk it reads to its
// delegate at once. It never assembles reads: a queued read request only switches delivery on
// and lends its tag, so the delegate frames its input itself.
class TarnSocket : private clients::AsyncSocket::Delegate {
public:
    // How much one delivery pass reads at a time.
    static constexpr std::size_t readPassSize = 1024 * 1024;

    // How far the current read or write has come; the total is 0 for a read without a fixed length.
    struct Progress {
        float fraction = 0;
        long tag = 0;
        std::uint64_t bytesDone = 0;
        std::uint64_t total = 0;
    };

    static std::shared_ptr<TarnSocket> initWithDelegate(
        asio::io_context& context, TarnSocketDelegate* delegate, int userData = 0);
    static const std::string& CRLFData();

    TarnSocket(asio::io_context& context, TarnSocketDelegate* delegate);
    ~TarnSocket() override;
    TarnSocket(const TarnSocket&) = delete;
    TarnSocket& operator=(const TarnSocket&) = delete;

    void setDelegate(TarnSocketDelegate* delegate) { delegate_ = delegate; }
    TarnSocketDelegate* delegate() const { return delegate_; }

    [[nodiscard]] bool acceptOnPortError(std::uint16_t port, TarnSocketError& error);
    [[nodiscard]] bool acceptOnAddressPortError(const std::string& address, std::uint16_t port, TarnSocketError& error);
    [[nodiscard]] bool connectToHostOnPortError(const std::string& host, std::uint16_t port, TarnSocketError& error);

    void readDataToDataWithTimeoutTag(const std::string& term, double timeout, long tag);
    // Ignored when the maximum (unless -1) is shorter than the terminator.
    void readDataToDataWithTimeoutMaxLengthTag(const std::string& term, double timeout, long maxLength, long tag);
    void readDataToLengthWithTimeoutTag(std::uint64_t length, double timeout, long tag);
    void readDataWithTimeoutTag(double timeout, long tag);
    void writeDataWithTimeoutTag(clients::Bytes data, double timeout, long tag);
    // A stretch of a file, sent from the file as the peer drains the socket.
    void writeFileWithTimeoutTag(clients::FileRegion region, double timeout, long tag);
    // Each file from now on leaves in one call, from a thread of its own (see AsyncSocket).
    void sendFilesWhole() { socket_->setSendsFilesWhole(true); }

    // The time-out of the current read: how long the peer may send nothing (negative: for ever).
    void setReadTimeout(double timeout);
    // Holds delivery back while the delegate cannot keep up, whatever reads are queued; bytes
    // wait in the system's buffers meanwhile and the peer is slowed down.
    void suspendReading();
    void resumeReading();
    std::size_t pendingWriteCount() const { return socket_->pendingWriteCount(); }
    // Whether bytes have come that the delegate has not been given yet.
    bool hasUnreadInput() const { return socket_->hasUnreadInput(); }
    // What the connection has moved so far (see clients::AsyncSocket::bytesMoved).
    std::uint64_t bytesMoved() const { return socket_->bytesMoved(); }
    // Urgent data (a client's Telnet Synch, or a command sent as urgent data) stays in the stream
    // in its place instead of being set apart, so that no byte of a command goes missing.
    void keepUrgentDataInline();

    std::optional<Progress> progressOfReadReturningTagBytesDoneTotal() const;
    std::optional<Progress> progressOfWriteReturningTagBytesDoneTotal() const;

    void disconnect();
    void disconnectAfterWriting();

    bool isConnected() const { return socket_->isConnected(); }
    bool isListening() const { return socket_->isListening(); }
    bool isIPv4() const { return (isConnected() || isListening()) && !socket_->isIPv6(); }
    bool isIPv6() const { return (isConnected() || isListening()) && socket_->isIPv6(); }
    std::string localHost() const { return socket_->localHost(); }
    std::uint16_t localPort() const { return socket_->localPort(); }
    std::string connectedHost() const { return socket_->connectedHost(); }
    std::uint16_t connectedPort() const { return socket_->connectedPort(); }
    // The system's socket handle; one handle carries both directions of a connection, so it
    // stands for the read and the write stream as well. -1 when there is none.
    int getCFSocket() const { return socket_->nativeHandle(); }
    int getCFReadStream() const { return isConnected() ? getCFSocket() : -1; }
    int getCFWriteStream() const { return isConnected() ? getCFSocket() : -1; }

    int userData() const { return theUserData_; }
    void setUserData(int userData) { theUserData_ = userData; }
    // Asked for and remembered; delivery does not depend on it, every chunk goes out at once.
    void enablePreBuffering() { preBuffering_ = true; }
    // "<TarnSocket 0x...", then the addresses, the queued requests, the progress of the current
    // read and write and the state of the connection, then ">".
    std::string description() const;

private:
    TarnSocket(asio::io_context& context, std::shared_ptr<clients::AsyncSocket> accepted, TarnSocketDelegate* delegate);
    void queueRead(AsyncReadPacket packet);
    void maybeDequeueRead();
    void startCurrentRead();
    static Progress progressOf(long tag, std::uint64_t done, std::uint64_t total);

    void socketDidAcceptNewSocket(
        clients::AsyncSocket& listener, std::shared_ptr<clients::AsyncSocket> socket) override;
    void socketDidConnect(clients::AsyncSocket& socket) override;
    void socketDidRead(clients::AsyncSocket& socket, std::string_view chunk) override;
    void socketDidWrite(clients::AsyncSocket& socket, long tag) override;
    bool socketReadDidEnd(clients::AsyncSocket& socket) override;
    void socketWillDisconnect(clients::AsyncSocket& socket, std::error_code error) override;
    void socketDidDisconnect(clients::AsyncSocket& socket) override;

    asio::io_context& context_;
    std::shared_ptr<clients::AsyncSocket> socket_;
    TarnSocketDelegate* delegate_ = nullptr;
    std::deque<AsyncReadPacket> theReadQueue_;
    std::unique_ptr<AsyncReadPacket> theCurrentRead_;
    int theUserData_ = 0;
    bool preBuffering_ = false;
    bool refusesNewRequests_ = false;
    bool readingSuspended_ = false;
    // A connecting socket asks onSocketWillConnect before it starts, an accepted one once it is open.
    bool connecting_ = false;
};
