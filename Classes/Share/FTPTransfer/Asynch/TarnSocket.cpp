/*
 * Wraps a clients::AsyncSocket as its delegate and passes its events on to a TarnSocketDelegate,
 * adding the current read's tag to each chunk. Read requests wait in a queue, and the first one
 * becomes current and stays current until a disconnect clears it. While a current read exists and
 * reading is not suspended, the inner socket reads with that request's time-out; each chunk goes
 * straight to the delegate and is added to the request's bytesDone. Writes go directly to the
 * inner socket. After disconnectAfterWriting, new reads and writes are dropped until disconnect
 * resets that. An accepted connection is wrapped in a new TarnSocket that shares this one's
 * context and delegate.
 */
#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"

#include <asio/ip/address.hpp>

#include <algorithm>
#include <cstdio>
#include <sys/socket.h>

namespace {

// Fills only the fields that every kind of read shares; the rest keep their defaults: an empty
// term, maxLength -1, length 0 and no read-all flag.
AsyncReadPacket readPacket(double timeout, long tag)
{
    AsyncReadPacket packet;
    packet.timeout = timeout;
    packet.tag = tag;
    return packet;
}

}

std::shared_ptr<TarnSocket> TarnSocket::initWithDelegate(
    asio::io_context& context, TarnSocketDelegate* delegate, int userData)
{
    auto socket = std::make_shared<TarnSocket>(context, delegate);
    socket->setUserData(userData);
    return socket;
}

const std::string& TarnSocket::CRLFData()
{
    static const std::string crlf = "\r\n";
    return crlf;
}

// Passing this to create makes this object the inner socket's delegate from the start, and
// readPassSize caps how much each delivery pass reads.
TarnSocket::TarnSocket(asio::io_context& context, TarnSocketDelegate* delegate)
    : context_(context)
    , socket_(clients::AsyncSocket::create(context, this))
    , delegate_(delegate)
{
    socket_->setReadPassSize(readPassSize);
}

// The accepted inner socket arrives with another delegate, so setDelegate(this) sends its events
// to this wrapper instead.
TarnSocket::TarnSocket(
    asio::io_context& context, std::shared_ptr<clients::AsyncSocket> accepted, TarnSocketDelegate* delegate)
    : context_(context)
    , socket_(std::move(accepted))
    , delegate_(delegate)
{
    socket_->setDelegate(this);
    socket_->setReadPassSize(readPassSize);
}

TarnSocket::~TarnSocket()
{
    // Detaches before disconnecting, so the inner socket is no longer given this object as its
    // delegate while this object is being destroyed.
    socket_->setDelegate(nullptr);
    socket_->disconnect();
}

bool TarnSocket::acceptOnPortError(std::uint16_t port, TarnSocketError& error)
{
    return acceptOnAddressPortError("", port, error);
}

bool TarnSocket::acceptOnAddressPortError(const std::string& address, std::uint16_t port, TarnSocketError& error)
{
    std::error_code failure;
    // Any failure, including having no delegate, is reported as CFSocketError, and the details in
    // `failure` are dropped.
    if (!delegate_ || !socket_->acceptOn(address, port, failure)) {
        error = TarnSocketError::ofLayer(TarnSocketError::CFSocketError);
        return false;
    }
    return true;
}

bool TarnSocket::connectToHostOnPortError(const std::string& host, std::uint16_t port, TarnSocketError& error)
{
    std::error_code failure;
    // make_address only parses numeric addresses, so "localhost" is mapped to the IPv4 loopback;
    // any other host name fails here and is reported with its parse error.
    auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, failure);
    if (!delegate_ || failure) {
        error = failure ? TarnSocketError::fromSystem(failure)
                        : TarnSocketError::ofLayer(TarnSocketError::CFSocketError);
        return false;
    }
    // The delegate is asked before connecting. connecting_ then makes socketDidConnect skip asking
    // it a second time.
    if (!delegate_->onSocketWillConnect(*this)) {
        error = TarnSocketError::ofLayer(TarnSocketError::CanceledError);
        return false;
    }
    connecting_ = true;
    if (!socket_->connectTo(address, port, -1, failure)) {
        error = TarnSocketError::fromSystem(failure);
        return false;
    }
    return true;
}

void TarnSocket::readDataToDataWithTimeoutTag(const std::string& term, double timeout, long tag)
{
    readDataToDataWithTimeoutMaxLengthTag(term, timeout, -1, tag);
}

void TarnSocket::readDataToDataWithTimeoutMaxLengthTag(
    const std::string& term, double timeout, long maxLength, long tag)
{
    // A request the maximum cannot satisfy is dropped silently. For example, term "\r\n" with
    // maxLength 1 is ignored, while maxLength -1 or 2 is queued.
    if (term.empty() || (maxLength >= 0 && static_cast<std::size_t>(maxLength) < term.size()))
        return;
    AsyncReadPacket packet = readPacket(timeout, tag);
    packet.term = term;
    packet.maxLength = maxLength;
    queueRead(std::move(packet));
}

void TarnSocket::readDataToLengthWithTimeoutTag(std::uint64_t length, double timeout, long tag)
{
    // A zero-length read is dropped rather than queued.
    if (length == 0)
        return;
    AsyncReadPacket packet = readPacket(timeout, tag);
    packet.length = length;
    queueRead(std::move(packet));
}

void TarnSocket::readDataWithTimeoutTag(double timeout, long tag)
{
    AsyncReadPacket packet = readPacket(timeout, tag);
    packet.readAllAvailableData = true;
    queueRead(std::move(packet));
}

void TarnSocket::queueRead(AsyncReadPacket packet)
{
    // Set by disconnectAfterWriting, so reads asked for while the socket drains its writes never
    // reach the queue.
    if (refusesNewRequests_)
        return;
    theReadQueue_.push_back(std::move(packet));
    maybeDequeueRead();
}

void TarnSocket::maybeDequeueRead()
{
    // The first request stays current until the socket closes; the ones behind it only wait.
    if (theCurrentRead_ || theReadQueue_.empty())
        return;
    // The front request is copied into its own heap slot. It stays there until disconnect or
    // socketWillDisconnect resets it, so later requests never become current.
    theCurrentRead_ = std::make_unique<AsyncReadPacket>(theReadQueue_.front());
    theReadQueue_.pop_front();
    startCurrentRead();
}

void TarnSocket::startCurrentRead()
{
    // With no current read, or while suspended, the inner socket is not told to read. Queued
    // requests therefore wait until connect or resume.
    if (theCurrentRead_ && !readingSuspended_)
        socket_->startReading(theCurrentRead_->timeout);
}

void TarnSocket::setReadTimeout(double timeout)
{
    if (!theCurrentRead_)
        return;
    // Calling startReading again hands the new time-out to the inner socket.
    theCurrentRead_->timeout = timeout;
    startCurrentRead();
}

void TarnSocket::suspendReading()
{
    readingSuspended_ = true;
    socket_->stopReading();
}

void TarnSocket::resumeReading()
{
    // Resuming does nothing visible until a current read exists.
    readingSuspended_ = false;
    startCurrentRead();
}

void TarnSocket::writeDataWithTimeoutTag(clients::Bytes data, double timeout, long tag)
{
    // Empty data is dropped, so no write callback comes for it.
    if (refusesNewRequests_ || data.empty())
        return;
    socket_->write(std::move(data), timeout, tag);
}

void TarnSocket::writeFileWithTimeoutTag(clients::FileRegion region, double timeout, long tag)
{
    if (refusesNewRequests_ || region.length == 0)
        return;
    socket_->writeFile(std::move(region), timeout, tag);
}

void TarnSocket::keepUrgentDataInline()
{
    int on = 1;
    // getCFSocket gives -1 when there is no handle. The result of setsockopt is not checked.
    int handle = getCFSocket();
    // Without it a command sent as urgent data loses its last byte; the session then only waits.
    if (handle >= 0)
        (void)::setsockopt(handle, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
}

std::optional<TarnSocket::Progress> TarnSocket::progressOfReadReturningTagBytesDoneTotal() const
{
    if (!theCurrentRead_)
        return std::nullopt;
    return progressOf(theCurrentRead_->tag, theCurrentRead_->bytesDone, theCurrentRead_->length);
}

std::optional<TarnSocket::Progress> TarnSocket::progressOfWriteReturningTagBytesDoneTotal() const
{
    auto write = socket_->currentWriteProgress();
    if (!write)
        return std::nullopt;
    return progressOf(write->tag, write->done, write->total);
}

// For example, done 300 of total 1200 gives 0.25, and done 1500 of 1000 is clamped to 1.0.
TarnSocket::Progress TarnSocket::progressOf(long tag, std::uint64_t done, std::uint64_t total)
{
    // Without a total there is no fraction to tell: nothing says how much more will come.
    float fraction = total == 0 ? 0.0F : std::min(1.0F, static_cast<float>(done) / static_cast<float>(total));
    return { fraction, tag, done, total };
}

std::string TarnSocket::description() const
{
    char address[32];
    // 32 bytes is enough room for a pointer printed with %p.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string text = std::string("<TarnSocket ") + address;
    if (isConnected() || isListening())
        text += " local " + localHost() + ":" + std::to_string(localPort());
    if (isConnected())
        text += " remote " + connectedHost() + ":" + std::to_string(connectedPort());
    text += " has queued " + std::to_string(theReadQueue_.size()) + " reads and "
        + std::to_string(socket_->pendingWriteCount()) + " writes";
    auto describe = [](const char* what, const std::optional<Progress>& progress) {
        if (!progress)
            return std::string(", no current ") + what;
        return std::string(", current ") + what + " tag " + std::to_string(progress->tag) + " "
            + std::to_string(progress->bytesDone) + " of " + std::to_string(progress->total) + " bytes";
    };
    text += describe("read", progressOfReadReturningTagBytesDoneTotal());
    text += describe("write", progressOfWriteReturningTagBytesDoneTotal());
    text += isConnected() ? ", connected" : isListening() ? ", listening" : ", not connected";
    if (preBuffering_)
        text += ", pre-buffering";
    return text + ">";
}

void TarnSocket::disconnect()
{
    // Clears the local requests before the inner disconnect. Resetting refusesNewRequests_ lets
    // the object take new requests again after a disconnectAfterWriting.
    theReadQueue_.clear();
    theCurrentRead_.reset();
    refusesNewRequests_ = false;
    socket_->disconnect();
}

void TarnSocket::disconnectAfterWriting()
{
    refusesNewRequests_ = true;
    socket_->disconnectAfterWriting();
}

void TarnSocket::socketDidAcceptNewSocket(clients::AsyncSocket&, std::shared_ptr<clients::AsyncSocket> socket)
{
    // Built with new because the accepting constructor is private, which rules out make_shared. If
    // the delegate does not keep the new socket, it is destroyed when this function returns, and
    // its destructor disconnects it.
    std::shared_ptr<TarnSocket> accepted(new TarnSocket(context_, std::move(socket), delegate_));
    if (delegate_)
        delegate_->onSocketDidAcceptNewSocket(*this, accepted);
}

void TarnSocket::socketDidConnect(clients::AsyncSocket& socket)
{
    // An accepted socket asks here; a connecting one asked before it started.
    (void)socket;
    // A refusal is reported as CanceledError through onSocketWillDisconnectWithError before the
    // socket is disconnected.
    if (!connecting_ && delegate_ && !delegate_->onSocketWillConnect(*this)) {
        if (delegate_) {
            TarnSocketError error = TarnSocketError::ofLayer(TarnSocketError::CanceledError);
            delegate_->onSocketWillDisconnectWithError(*this, &error);
        }
        disconnect();
        return;
    }
    if (delegate_)
        delegate_->onSocketDidConnectToHostPort(*this, connectedHost(), connectedPort());
    // Reads queued before the connection opened start here.
    startCurrentRead();
}

void TarnSocket::socketDidRead(clients::AsyncSocket&, std::string_view chunk)
{
    // A chunk that comes with no current read is not delivered and is not counted.
    if (!theCurrentRead_)
        return;
    theCurrentRead_->bytesDone += chunk.size();
    if (delegate_)
        delegate_->onSocketDidReadDataWithTag(*this, chunk, theCurrentRead_->tag);
}

void TarnSocket::socketDidWrite(clients::AsyncSocket&, long tag)
{
    if (delegate_)
        delegate_->onSocketDidWriteDataWithTag(*this, tag);
}

bool TarnSocket::socketReadDidEnd(clients::AsyncSocket&)
{
    // With no delegate, the answer is the same as the delegate's default of true.
    return !delegate_ || delegate_->onReadStreamEnded(*this);
}

void TarnSocket::socketWillDisconnect(clients::AsyncSocket&, std::error_code error)
{
    // Requests are dropped before the delegate hears of the end, so progress asked for inside the
    // callback shows no current read.
    theReadQueue_.clear();
    theCurrentRead_.reset();
    if (!delegate_)
        return;
    if (!error) {
        // A clean end is reported with a null error, as TarnSocketDelegate documents.
        delegate_->onSocketWillDisconnectWithError(*this, nullptr);
        return;
    }
    TarnSocketError reported = TarnSocketError::fromSystem(error);
    delegate_->onSocketWillDisconnectWithError(*this, &reported);
}

void TarnSocket::socketDidDisconnect(clients::AsyncSocket&)
{
    if (delegate_)
        delegate_->onSocketDidDisconnect(*this);
}
