#pragma once

#include "Clients/Bytes.h"
#include "Clients/FileDescriptor.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace clients {

// The socket core of both WiFi servers: a TCP socket on one run loop's io_context that listens,
// accepts, connects, hands every chunk it reads to its delegate as it arrives, and writes from a
// queue (bytes in memory or stretches of open files) as the peer drains it. Nothing blocks, and
// a write to a vanished peer never raises SIGPIPE.
//
// The delegate is not owned: its owner clears it (setDelegate(nullptr)) and disconnects before it
// goes away, so a late event finds no delegate and is dropped.
class AsyncSocket : public std::enable_shared_from_this<AsyncSocket> {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // A listening socket accepted `socket`; the delegate sets its delegate and keeps it.
        virtual void socketDidAcceptNewSocket(AsyncSocket& listener, std::shared_ptr<AsyncSocket> socket)
        {
            (void)listener;
            (void)socket;
        }
        virtual void socketDidConnect(AsyncSocket&) { }
        // The chunk is valid only during the call.
        virtual void socketDidRead(AsyncSocket&, std::string_view chunk) { (void)chunk; }
        virtual void socketDidWrite(AsyncSocket&, long tag) { (void)tag; }
        // The peer closed its side; answering false keeps the socket open for writing.
        virtual bool socketReadDidEnd(AsyncSocket&) { return true; }
        // Closing after an error, a time-out or the end of input (no error then). A read that
        // waited too long reports asio::error::timed_out, a write std::errc::stream_timeout.
        virtual void socketWillDisconnect(AsyncSocket&, std::error_code error) { (void)error; }
        // Sent on the next turn of the run loop after the socket closed.
        virtual void socketDidDisconnect(AsyncSocket&) { }
    };

    static std::shared_ptr<AsyncSocket> create(asio::io_context& context, Delegate* delegate);
    ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    Delegate* delegate() const { return delegate_; }
    asio::io_context& context() const { return context_; }

    // Listens on `address` ("" for every interface, "localhost" or "loopback" for the loopback
    // addresses, else a numeric address) and `port` (0: one the system chooses; the IPv6 socket,
    // when there is one, takes the IPv4 socket's port).
    [[nodiscard]] bool acceptOn(const std::string& address, std::uint16_t port, std::error_code& error);
    [[nodiscard]] bool connectTo(
        const asio::ip::address& address, std::uint16_t port, double timeoutSeconds, std::error_code& error);

    // Reads are delivered while reading is on; the time-out is the longest the peer may send
    // nothing (negative: for ever). Calling it again sets a new time-out.
    void startReading(double idleTimeoutSeconds = -1);
    void stopReading();
    // How much one delivery pass may read at a time.
    void setReadPassSize(std::size_t bytes) { readPassSize_ = bytes; }
    // Whether bytes have come that the delegate has not been given yet.
    bool hasUnreadInput() const;

    // A write's time-out is the longest the peer may take nothing; a long write that keeps
    // moving never times out.
    void write(Bytes bytes, double timeoutSeconds, long tag);
    // Two runs of bytes in one write, such as a reply's head and a small body.
    void write(Bytes bytes, Bytes more, double timeoutSeconds, long tag);
    void writeFile(FileRegion region, double timeoutSeconds, long tag);
    // From now on each file write leaves in one blocking call on a thread of its own, so that a
    // file larger than the socket's buffer costs one system call rather than one per bufferful;
    // reads wait until it has gone. Its time-out then bounds each wait of that call for the peer.
    void setSendsFilesWhole(bool whole) { sendsFilesWhole_ = whole; }
    // Bytes that a file write follows at once, such as the head of a reply whose body is sent
    // from a file: the system holds them back to leave in the same packets as the file's first
    // bytes rather than alone.
    void writeBeforeFile(Bytes bytes, double timeoutSeconds, long tag);
    std::size_t pendingWriteCount() const { return writes_.size(); }
    struct WriteProgress {
        long tag = 0;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };
    // The write going out now; none when no write is queued.
    std::optional<WriteProgress> currentWriteProgress() const;
    // What the connection has moved so far, as the system counts it (see tcpBytesMoved); after it
    // closed, what it had moved by then.
    std::uint64_t bytesMoved() const;

    void disconnect();
    // Takes no further reads or writes and closes once every queued write has gone out.
    void disconnectAfterWriting();

    bool isConnected() const { return connected_ && socket_.is_open(); }
    bool isListening() const { return acceptor4_.is_open() || acceptor6_.is_open(); }
    bool isIPv6() const;
    std::string localHost() const;
    std::uint16_t localPort() const;
    std::string connectedHost() const;
    std::uint16_t connectedPort() const;
    std::optional<asio::ip::address> connectedAddress() const;
    // The system's handle of the connection, or of the listening socket (IPv4 first); -1 when
    // there is none.
    int nativeHandle();
    // The address of this end of a connected socket.
    std::optional<asio::ip::address> localAddress() const;

    // Used by `create` and by accepting; make sockets through `create`.
    explicit AsyncSocket(asio::io_context& context, Delegate* delegate);

private:
    struct WritePacket {
        Bytes bytes;
        Bytes more;
        FileRegion file;
        bool isFile = false;
        bool fileFollows = false;
        std::uint64_t done = 0;
        double timeout = -1;
        long tag = 0;
        std::uint64_t total() const { return isFile ? file.length : bytes.size() + more.size(); }
    };

    // A read's or a write's timeout, moved on with every piece that goes through. Moving it only
    // moves the deadline: the one wait under way, when it ends, finds the deadline passed or
    // waits again for the rest, so a busy connection costs no timer cancellation per request.
    struct Timeout {
        explicit Timeout(asio::io_context& context)
            : timer(context)
        {
        }
        asio::steady_timer timer;
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
        bool waiting = false;
        // Tells a cancelled wait's late call from the wait under way.
        unsigned wait = 0;
    };

    bool openAcceptor(
        asio::ip::tcp::acceptor& acceptor, const asio::ip::tcp::endpoint& endpoint, std::error_code& error);
    void acceptNext(asio::ip::tcp::acceptor& acceptor);
    void adoptAccepted(asio::ip::tcp::socket socket);
    void didConnect();
    void armRead();
    void didReceive(std::error_code error, std::size_t count);
    void deliverHeld();
    void deliver(std::string_view chunk);
    void readDidEnd();
    void readPass();
    void restartReadTimer();
    void queueWrite(WritePacket packet);
    void queueBytes(Bytes bytes, Bytes more, double timeoutSeconds, long tag, bool fileFollows);
    void writeNext();
    void restartWriteTimer();
    void continueWrite();
    void sendFilePiece();
    void sendFileWhole();
    void wholeFileDidEnd(std::error_code error);
    void stopFileSender();
    void finishCurrentWrite();
    void restartTimeout(Timeout& timeout, double seconds, void (AsyncSocket::*expired)());
    void waitFor(Timeout& timeout, void (AsyncSocket::*expired)());
    static void stopTimeout(Timeout& timeout);
    static void cancelTimeout(Timeout& timeout);
    void readTimedOut();
    void writeTimedOut();
    void closeWithError(std::error_code error);
    void close();

    asio::io_context& context_;
    Delegate* delegate_ = nullptr;
    asio::ip::tcp::socket socket_;
    asio::ip::tcp::acceptor acceptor4_;
    asio::ip::tcp::acceptor acceptor6_;
    Timeout readTimeout_;
    Timeout writeTimeout_;
    std::deque<WritePacket> writes_;
    std::size_t readPassSize_ = 64 * 1024;
    double readIdleSeconds_ = -1;
    bool reading_ = false;
    bool readArmed_ = false;
    bool readEnded_ = false;
    bool delivering_ = false;
    // What the armed read received, and whether the peer's end came, after reading stopped.
    std::string held_;
    bool heldEnd_ = false;
    std::unique_ptr<char[]> armedBuffer_;
    bool writeInFlight_ = false;
    bool sendsFilesWhole_ = false;
    // Sends the current file write while the socket blocks; nothing on the run loop touches the
    // socket meanwhile.
    std::thread fileSender_;
    bool connected_ = false;
    // Only a socket that connected or accepted reports its closing.
    bool reportsClosing_ = false;
    bool closingAfterWrites_ = false;
    bool refusesNewRequests_ = false;
    std::uint64_t movedAtClose_ = 0;
    // This end of an accepted connection, which never changes; a server asks for it with every
    // request.
    std::optional<asio::ip::address> acceptedLocalAddress_;
};

}
