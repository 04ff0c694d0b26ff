#include "Clients/AsyncSocket.h"

#include "Clients/TCPTraffic.h"
#include "Platform/Foundation/Thread.h"

#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <utility>

namespace clients {

namespace {

// A peer that vanishes mid-reply must cost us an error code, not the process; sendfile has
// no flag to say so per call.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// One delivery pass takes at most this many reads, so that a fast peer cannot starve the
// other sockets of the run loop.
constexpr int readsPerPass = 8;
// Enough for a request head in one go; more goes on with a read pass.
constexpr std::size_t armedReadSize = 4 * 1024;
constexpr std::size_t sendFilePieceLimit = 4 * 1024 * 1024;
constexpr std::uint64_t sendFileTurnLimit = 32 * 1024 * 1024;
// The most one sendfile call moves.
constexpr std::uint64_t sendFileCallLimit = 0x7ffff000;

// One delivery pass's buffer, kept for the next pass on this thread; a pass that finds it
// taken (a nested one) makes its own.
thread_local std::unique_ptr<char[]> spareReadBuffer;
thread_local std::size_t spareReadBufferSize = 0;

std::chrono::steady_clock::duration toDuration(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// How long a blocking send may wait for the peer to take something (0: for ever).
bool setSendTimeout(int socket, double seconds)
{
    timeval limit {};
    if (seconds > 0) {
        limit.tv_sec = static_cast<time_t>(seconds);
        limit.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(limit.tv_sec)) * 1e6);
    }
    return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

// Sends a whole region down a blocking socket: one call unless the region is larger than a call
// moves, a signal comes or the peer stalls. A call that waited out the send time-out with nothing
// taken ends it.
std::error_code sendWholeRegion(int socket, const FileRegion& region)
{
    // Signals go to the run loop's thread, not to a thread that sits in a long send.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    auto offset = static_cast<off_t>(region.offset);
    std::uint64_t left = region.length;
    while (left > 0) {
        ssize_t sent = ::sendfile(socket, region.file->fd(), &offset, std::min(left, sendFileCallLimit));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return std::make_error_code(std::errc::stream_timeout);
        if (sent < 0)
            return { errno, std::generic_category() };
        // The file shrank under us: the promised length can no longer be sent.
        if (sent == 0)
            return asio::error::eof;
        left -= static_cast<std::uint64_t>(sent);
    }
    return {};
}

}

std::shared_ptr<AsyncSocket> AsyncSocket::create(asio::io_context& context, Delegate* delegate)
{
    ignoreBrokenPipes();
    return std::make_shared<AsyncSocket>(context, delegate);
}

AsyncSocket::AsyncSocket(asio::io_context& context, Delegate* delegate)
    : context_(context)
    , delegate_(delegate)
    , socket_(context)
    , acceptor4_(context)
    , acceptor6_(context)
    , readTimeout_(context)
    , writeTimeout_(context)
{
}

AsyncSocket::~AsyncSocket()
{
    delegate_ = nullptr;
    close();
}

bool AsyncSocket::acceptOn(const std::string& address, std::uint16_t port, std::error_code& error)
{
    if (socket_.is_open() || isListening()) {
        error = asio::error::already_open;
        return false;
    }
    asio::ip::address v4 = asio::ip::address_v4::any();
    asio::ip::address v6 = asio::ip::address_v6::any();
    bool wantV4 = true;
    bool wantV6 = true;
    if (address == "localhost" || address == "loopback") {
        v4 = asio::ip::address_v4::loopback();
        v6 = asio::ip::address_v6::loopback();
    } else if (!address.empty()) {
        auto parsed = asio::ip::make_address(address, error);
        if (error)
            return false;
        wantV4 = parsed.is_v4();
        wantV6 = parsed.is_v6();
        (wantV4 ? v4 : v6) = parsed;
    }

    if (wantV4) {
        if (!openAcceptor(acceptor4_, { v4, port }, error))
            return false;
        port = acceptor4_.local_endpoint().port();
    }
    if (wantV6) {
        std::error_code v6Error;
        if (!openAcceptor(acceptor6_, { v6, port }, v6Error) && !wantV4) {
            error = v6Error;
            return false;
        }
    }
    reportsClosing_ = true;
    if (acceptor4_.is_open())
        acceptNext(acceptor4_);
    if (acceptor6_.is_open())
        acceptNext(acceptor6_);
    return true;
}

bool AsyncSocket::openAcceptor(
    asio::ip::tcp::acceptor& acceptor, const asio::ip::tcp::endpoint& endpoint, std::error_code& error)
{
    acceptor.open(endpoint.protocol(), error);
    if (!error)
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
    if (!error && endpoint.protocol() == asio::ip::tcp::v6())
        acceptor.set_option(asio::ip::v6_only(true), error);
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        std::error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    return true;
}

void AsyncSocket::acceptNext(asio::ip::tcp::acceptor& acceptor)
{
    acceptor.async_accept([self = shared_from_this(), &acceptor](std::error_code error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!error) {
            self->adoptAccepted(std::move(socket));
            self->acceptNext(acceptor);
            return;
        }
        // Out of descriptors or a connection reset before we took it: try again shortly rather
        // than spin on an error that will repeat at once.
        auto retry = std::make_shared<asio::steady_timer>(self->context_, std::chrono::milliseconds(50));
        retry->async_wait([self, retry, &acceptor](std::error_code waitError) {
            if (!waitError && acceptor.is_open())
                self->acceptNext(acceptor);
        });
    });
}

void AsyncSocket::adoptAccepted(asio::ip::tcp::socket socket)
{
    auto accepted = std::make_shared<AsyncSocket>(context_, delegate_);
    std::error_code error;
    socket.non_blocking(true, error);
    if (error)
        return;
    // Replies go out as a head and a body: waiting to coalesce them costs a delayed ACK each.
    socket.set_option(asio::ip::tcp::no_delay(true), error);
    if (auto local = socket.local_endpoint(error); !error)
        accepted->acceptedLocalAddress_ = local.address();
    accepted->socket_ = std::move(socket);
    accepted->reportsClosing_ = true;
    if (delegate_)
        delegate_->socketDidAcceptNewSocket(*this, accepted);
    asio::post(context_, [accepted] {
        if (accepted->socket_.is_open())
            accepted->didConnect();
    });
}

bool AsyncSocket::connectTo(
    const asio::ip::address& address, std::uint16_t port, double timeoutSeconds, std::error_code& error)
{
    if (socket_.is_open() || isListening()) {
        error = asio::error::already_open;
        return false;
    }
    asio::ip::tcp::endpoint endpoint(address, port);
    socket_.open(endpoint.protocol(), error);
    if (error)
        return false;
    reportsClosing_ = true;
    if (timeoutSeconds >= 0) {
        readTimeout_.timer.expires_after(toDuration(timeoutSeconds));
        readTimeout_.timer.async_wait([self = shared_from_this()](std::error_code waitError) {
            if (!waitError && !self->connected_)
                self->closeWithError(asio::error::timed_out);
        });
    }
    socket_.async_connect(endpoint, [self = shared_from_this()](std::error_code connectError) {
        if (connectError == asio::error::operation_aborted || !self->socket_.is_open())
            return;
        self->readTimeout_.timer.cancel();
        if (!connectError)
            self->socket_.non_blocking(true, connectError);
        if (!connectError)
            self->socket_.set_option(asio::ip::tcp::no_delay(true), connectError);
        if (connectError) {
            self->closeWithError(connectError);
            return;
        }
        self->didConnect();
    });
    return true;
}

void AsyncSocket::didConnect()
{
    connected_ = true;
    if (delegate_)
        delegate_->socketDidConnect(*this);
    restartReadTimer();
    armRead();
    writeNext();
}

void AsyncSocket::startReading(double idleTimeoutSeconds)
{
    if (refusesNewRequests_)
        return;
    reading_ = true;
    readIdleSeconds_ = idleTimeoutSeconds;
    restartReadTimer();
    armRead();
}

bool AsyncSocket::hasUnreadInput() const
{
    std::error_code error;
    return !held_.empty() || (socket_.is_open() && socket_.available(error) > 0 && !error);
}

void AsyncSocket::stopReading()
{
    reading_ = false;
    stopTimeout(readTimeout_);
}

// The read armed between arrivals receives into the socket's own small buffer rather than
// waiting for readiness: asio tries it at once only when the socket may hold data, so arming it
// for the next request costs no system call, where a wait is registered anew each time.
void AsyncSocket::armRead()
{
    if (!reading_ || readArmed_ || delivering_ || !connected_ || readEnded_ || !socket_.is_open()
        || fileSender_.joinable())
        return;
    readArmed_ = true;
    if (!held_.empty() || heldEnd_) {
        asio::post(context_, [self = shared_from_this()] {
            self->readArmed_ = false;
            self->deliverHeld();
        });
        return;
    }
    if (!armedBuffer_)
        armedBuffer_ = std::make_unique<char[]>(armedReadSize);
    socket_.async_receive(asio::buffer(armedBuffer_.get(), armedReadSize),
        [self = shared_from_this()](std::error_code error, std::size_t count) {
            self->readArmed_ = false;
            if (error == asio::error::operation_aborted || !self->socket_.is_open())
                return;
            self->didReceive(error, count);
        });
}

void AsyncSocket::didReceive(std::error_code error, std::size_t count)
{
    if (error && error != asio::error::eof) {
        closeWithError(error);
        return;
    }
    // Reading stopped while the receive was under way: what came waits for it to start again.
    if (!reading_) {
        held_.append(armedBuffer_.get(), count);
        heldEnd_ = heldEnd_ || error == asio::error::eof;
        return;
    }
    if (error) {
        readDidEnd();
        return;
    }
    deliver(std::string_view(armedBuffer_.get(), count));
    // A full buffer may have left more behind.
    if (count == armedReadSize)
        readPass();
    else
        armRead();
}

void AsyncSocket::deliverHeld()
{
    if (!reading_ || !socket_.is_open())
        return;
    std::string bytes = std::move(held_);
    held_.clear();
    bool ended = std::exchange(heldEnd_, false);
    if (!bytes.empty())
        deliver(bytes);
    if (!ended)
        armRead();
    else if (reading_ && socket_.is_open())
        readDidEnd();
    else if (socket_.is_open())
        heldEnd_ = true;
}

// No read is armed while a chunk is with the delegate, so that a later chunk can never overtake
// it, whatever the delegate starts.
void AsyncSocket::deliver(std::string_view chunk)
{
    restartReadTimer();
    if (!delegate_)
        return;
    delivering_ = true;
    delegate_->socketDidRead(*this, chunk);
    delivering_ = false;
}

void AsyncSocket::readDidEnd()
{
    readEnded_ = true;
    if (!delegate_ || delegate_->socketReadDidEnd(*this))
        closeWithError({});
}

void AsyncSocket::readPass()
{
    auto self = shared_from_this();
    std::unique_ptr<char[]> buffer;
    if (spareReadBufferSize >= readPassSize_) {
        buffer = std::move(spareReadBuffer);
        spareReadBufferSize = 0;
    } else {
        buffer.reset(new char[readPassSize_]);
    }
    struct GiveBack {
        std::unique_ptr<char[]>& buffer;
        std::size_t size;
        ~GiveBack()
        {
            if (size > spareReadBufferSize) {
                spareReadBuffer = std::move(buffer);
                spareReadBufferSize = size;
            }
        }
    } giveBack { buffer, readPassSize_ };
    for (int i = 0; i < readsPerPass && reading_ && socket_.is_open(); ++i) {
        std::error_code error;
        std::size_t count = socket_.read_some(asio::buffer(buffer.get(), readPassSize_), error);
        if (error == asio::error::would_block || error == asio::error::try_again)
            break;
        if (error == asio::error::eof) {
            readDidEnd();
            return;
        }
        if (error) {
            closeWithError(error);
            return;
        }
        deliver(std::string_view(buffer.get(), count));
    }
    armRead();
}

void AsyncSocket::restartReadTimer()
{
    if (!reading_ || readIdleSeconds_ < 0 || !connected_)
        return;
    restartTimeout(readTimeout_, readIdleSeconds_, &AsyncSocket::readTimedOut);
}

void AsyncSocket::readTimedOut()
{
    if (reading_)
        closeWithError(asio::error::timed_out);
}

void AsyncSocket::restartTimeout(Timeout& timeout, double seconds, void (AsyncSocket::*expired)())
{
    timeout.deadline = std::chrono::steady_clock::now() + toDuration(seconds);
    // A shorter timeout than the one waited for cannot wait for the wait under way.
    if (!timeout.waiting || timeout.deadline < timeout.timer.expiry())
        waitFor(timeout, expired);
}

void AsyncSocket::waitFor(Timeout& timeout, void (AsyncSocket::*expired)())
{
    timeout.waiting = true;
    timeout.timer.expires_at(timeout.deadline);
    timeout.timer.async_wait(
        [self = shared_from_this(), &timeout, expired, wait = ++timeout.wait](std::error_code error) {
            if (wait != timeout.wait)
                return;
            timeout.waiting = false;
            if (error || timeout.deadline == std::chrono::steady_clock::time_point::max())
                return;
            if (std::chrono::steady_clock::now() < timeout.deadline) {
                self->waitFor(timeout, expired);
                return;
            }
            stopTimeout(timeout);
            ((*self).*expired)();
        });
}

// The wait under way stays; it ends without effect.
void AsyncSocket::stopTimeout(Timeout& timeout)
{
    timeout.deadline = std::chrono::steady_clock::time_point::max();
}

// Ends the wait under way now, letting go of the socket it holds.
void AsyncSocket::cancelTimeout(Timeout& timeout)
{
    stopTimeout(timeout);
    ++timeout.wait;
    timeout.waiting = false;
    timeout.timer.cancel();
}

void AsyncSocket::write(Bytes bytes, double timeoutSeconds, long tag)
{
    write(std::move(bytes), Bytes(), timeoutSeconds, tag);
}

void AsyncSocket::write(Bytes bytes, Bytes more, double timeoutSeconds, long tag)
{
    queueBytes(std::move(bytes), std::move(more), timeoutSeconds, tag, false);
}

void AsyncSocket::writeBeforeFile(Bytes bytes, double timeoutSeconds, long tag)
{
    queueBytes(std::move(bytes), Bytes(), timeoutSeconds, tag, true);
}

void AsyncSocket::queueBytes(Bytes bytes, Bytes more, double timeoutSeconds, long tag, bool fileFollows)
{
    WritePacket packet;
    packet.bytes = std::move(bytes);
    packet.more = std::move(more);
    packet.fileFollows = fileFollows;
    packet.timeout = timeoutSeconds;
    packet.tag = tag;
    queueWrite(std::move(packet));
}

void AsyncSocket::writeFile(FileRegion region, double timeoutSeconds, long tag)
{
    WritePacket packet;
    packet.file = std::move(region);
    packet.isFile = true;
    packet.timeout = timeoutSeconds;
    packet.tag = tag;
    queueWrite(std::move(packet));
}

void AsyncSocket::queueWrite(WritePacket packet)
{
    if (refusesNewRequests_ || packet.total() == 0 || (packet.isFile && !packet.file.file))
        return;
    writes_.push_back(std::move(packet));
    writeNext();
}

void AsyncSocket::writeNext()
{
    if (writeInFlight_ || writes_.empty() || !connected_ || !socket_.is_open())
        return;
    writeInFlight_ = true;
    restartWriteTimer();
    continueWrite();
}

// A write times out when the peer takes nothing for that long, however long the whole write runs.
void AsyncSocket::restartWriteTimer()
{
    if (writes_.empty() || writes_.front().timeout < 0)
        return;
    restartTimeout(writeTimeout_, writes_.front().timeout, &AsyncSocket::writeTimedOut);
}

void AsyncSocket::writeTimedOut()
{
    if (writeInFlight_)
        closeWithError(std::make_error_code(std::errc::stream_timeout));
}

void AsyncSocket::continueWrite()
{
    WritePacket& packet = writes_.front();
    if (packet.isFile) {
        if (sendsFilesWhole_)
            sendFileWhole();
        else
            sendFilePiece();
        return;
    }
    std::size_t done = static_cast<std::size_t>(packet.done);
    std::array<asio::const_buffer, 2> rest;
    if (done < packet.bytes.size()) {
        rest = { asio::buffer(packet.bytes.data() + done, packet.bytes.size() - done),
            asio::buffer(packet.more.data(), packet.more.size()) };
    } else {
        done -= packet.bytes.size();
        rest = { asio::buffer(packet.more.data() + done, packet.more.size() - done), asio::const_buffer() };
    }
    const asio::socket_base::message_flags flags = packet.fileFollows ? MSG_MORE : 0;
    socket_.async_send(rest, flags, [self = shared_from_this()](std::error_code error, std::size_t count) {
        if (error == asio::error::operation_aborted || !self->writeInFlight_ || !self->socket_.is_open())
            return;
        if (error) {
            self->closeWithError(error);
            return;
        }
        WritePacket& current = self->writes_.front();
        current.done += count;
        if (current.done == current.total()) {
            self->finishCurrentWrite();
            return;
        }
        self->restartWriteTimer();
        self->continueWrite();
    });
}

void AsyncSocket::sendFilePiece()
{
    WritePacket& packet = writes_.front();
    // Send while the socket takes more, up to a turn's worth, then wait until it drains.
    std::uint64_t sentThisTurn = 0;
    while (sentThisTurn < sendFileTurnLimit) {
        off_t offset = static_cast<off_t>(packet.file.offset + packet.done);
        std::size_t piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(packet.total() - packet.done, sendFilePieceLimit));
        ssize_t sent = ::sendfile(socket_.native_handle(), packet.file.file->fd(), &offset, piece);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN)
            break;
        if (sent < 0) {
            closeWithError(std::error_code(errno, std::generic_category()));
            return;
        }
        if (sent == 0) {
            // The file shrank under us: the promised length can no longer be sent.
            closeWithError(asio::error::eof);
            return;
        }
        packet.done += static_cast<std::uint64_t>(sent);
        sentThisTurn += static_cast<std::uint64_t>(sent);
        if (packet.done == packet.total()) {
            finishCurrentWrite();
            return;
        }
    }
    if (sentThisTurn > 0)
        restartWriteTimer();
    socket_.async_wait(asio::ip::tcp::socket::wait_write, [self = shared_from_this()](std::error_code error) {
        if (error == asio::error::operation_aborted || !self->writeInFlight_ || !self->socket_.is_open())
            return;
        if (error) {
            self->closeWithError(error);
            return;
        }
        self->sendFilePiece();
    });
}

// The socket blocks while the file goes, so no operation of the run loop may wait on it: the
// armed read is cancelled (and armed again afterwards) and the write's time-out is the socket's.
void AsyncSocket::sendFileWhole()
{
    WritePacket& packet = writes_.front();
    stopTimeout(writeTimeout_);
    std::error_code error;
    socket_.cancel(error);
    if (!error)
        socket_.non_blocking(false, error);
    if (!error && !setSendTimeout(socket_.native_handle(), packet.timeout))
        error = std::error_code(errno, std::generic_category());
    if (error) {
        closeWithError(error);
        return;
    }
    FileRegion rest { packet.file.file, packet.file.offset + packet.done, packet.total() - packet.done };
    auto sender = platform::Thread::start(
        [socket = socket_.native_handle(), rest = std::move(rest), weak = weak_from_this(), &context = context_] {
            std::error_code result = sendWholeRegion(socket, rest);
            asio::post(context, [weak, result] {
                if (auto self = weak.lock())
                    self->wholeFileDidEnd(result);
            });
        });
    if (!sender) {
        closeWithError(std::make_error_code(std::errc::resource_unavailable_try_again));
        return;
    }
    fileSender_ = std::move(*sender);
}

void AsyncSocket::wholeFileDidEnd(std::error_code error)
{
    // Closing has ended the send already.
    if (!fileSender_.joinable())
        return;
    fileSender_.join();
    if (!error)
        socket_.non_blocking(true, error);
    if (error) {
        closeWithError(error);
        return;
    }
    writes_.front().done = writes_.front().total();
    finishCurrentWrite();
    armRead();
}

// A send blocked on the peer returns as soon as the socket is shut down.
void AsyncSocket::stopFileSender()
{
    if (!fileSender_.joinable())
        return;
    ::shutdown(socket_.native_handle(), SHUT_RDWR);
    fileSender_.join();
}

void AsyncSocket::finishCurrentWrite()
{
    stopTimeout(writeTimeout_);
    long tag = writes_.front().tag;
    writes_.pop_front();
    writeInFlight_ = false;
    if (delegate_)
        delegate_->socketDidWrite(*this, tag);
    if (closingAfterWrites_ && writes_.empty() && !writeInFlight_) {
        disconnect();
        return;
    }
    writeNext();
}

void AsyncSocket::disconnect()
{
    close();
}

void AsyncSocket::disconnectAfterWriting()
{
    refusesNewRequests_ = true;
    closingAfterWrites_ = true;
    stopReading();
    if (writes_.empty() && !writeInFlight_)
        disconnect();
}

void AsyncSocket::closeWithError(std::error_code error)
{
    if (!socket_.is_open() && !isListening())
        return;
    if (reportsClosing_ && delegate_)
        delegate_->socketWillDisconnect(*this, error);
    close();
}

void AsyncSocket::close()
{
    bool report = reportsClosing_;
    reportsClosing_ = false;
    connected_ = false;
    reading_ = false;
    readEnded_ = false;
    held_.clear();
    heldEnd_ = false;
    writeInFlight_ = false;
    closingAfterWrites_ = false;
    refusesNewRequests_ = false;
    writes_.clear();
    cancelTimeout(readTimeout_);
    cancelTimeout(writeTimeout_);
    stopFileSender();
    if (socket_.is_open())
        movedAtClose_ = bytesMoved();
    std::error_code ignored;
    socket_.close(ignored);
    acceptor4_.close(ignored);
    acceptor6_.close(ignored);
    if (report && delegate_) {
        asio::post(context_, [self = shared_from_this()] {
            if (self->delegate_)
                self->delegate_->socketDidDisconnect(*self);
        });
    }
}

std::optional<AsyncSocket::WriteProgress> AsyncSocket::currentWriteProgress() const
{
    if (writes_.empty())
        return std::nullopt;
    const WritePacket& current = writes_.front();
    return WriteProgress { current.tag, current.done, current.total() };
}

std::uint64_t AsyncSocket::bytesMoved() const
{
    if (!socket_.is_open())
        return movedAtClose_;
    // Reading the handle changes nothing; Asio offers it only on a socket it may change.
    const int handle = const_cast<asio::ip::tcp::socket&>(socket_).native_handle();
    return tcpBytesMoved(handle).value_or(movedAtClose_);
}

int AsyncSocket::nativeHandle()
{
    if (socket_.is_open())
        return socket_.native_handle();
    if (acceptor4_.is_open())
        return acceptor4_.native_handle();
    return acceptor6_.is_open() ? acceptor6_.native_handle() : -1;
}

bool AsyncSocket::isIPv6() const
{
    std::error_code error;
    if (socket_.is_open())
        return socket_.local_endpoint(error).address().is_v6();
    return !acceptor4_.is_open() && acceptor6_.is_open();
}

std::string AsyncSocket::localHost() const
{
    std::error_code error;
    if (acceptor4_.is_open())
        return acceptor4_.local_endpoint(error).address().to_string();
    if (acceptor6_.is_open())
        return acceptor6_.local_endpoint(error).address().to_string();
    auto endpoint = socket_.local_endpoint(error);
    return error ? std::string() : endpoint.address().to_string();
}

std::uint16_t AsyncSocket::localPort() const
{
    std::error_code error;
    if (acceptor4_.is_open())
        return acceptor4_.local_endpoint(error).port();
    if (acceptor6_.is_open())
        return acceptor6_.local_endpoint(error).port();
    auto endpoint = socket_.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

std::optional<asio::ip::address> AsyncSocket::connectedAddress() const
{
    std::error_code error;
    auto endpoint = socket_.remote_endpoint(error);
    if (error)
        return std::nullopt;
    return endpoint.address();
}

std::optional<asio::ip::address> AsyncSocket::localAddress() const
{
    if (acceptedLocalAddress_ && socket_.is_open())
        return acceptedLocalAddress_;
    std::error_code error;
    auto endpoint = socket_.local_endpoint(error);
    if (error)
        return std::nullopt;
    return endpoint.address();
}

std::string AsyncSocket::connectedHost() const
{
    auto address = connectedAddress();
    return address ? address->to_string() : std::string();
}

std::uint16_t AsyncSocket::connectedPort() const
{
    std::error_code error;
    auto endpoint = socket_.remote_endpoint(error);
    return error ? 0 : endpoint.port();
}

}
