#include "Platform/Foundation/HTTPClientTransport.h"

#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPClientConnection.h"
#include "Platform/Foundation/HTTPResponseParser.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/Thread.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <array>

namespace platform {

namespace {

std::chrono::steady_clock::duration seconds(double value)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
}

std::chrono::steady_clock::duration remaining(std::chrono::steady_clock::time_point deadline)
{
    return std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
}

// The TLS library tears itself down at exit unless told otherwise, and a connection's thread that
// is still at work then (a request cancelled just before the process ends) crashed in it. Set
// before the library's first use, which this file's static initialisation comes before.
[[maybe_unused]] const bool tlsLibraryKeptAtExit = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

bool isAddress(const std::string& host)
{
    std::error_code error;
    (void)asio::ip::make_address(host, error);
    return !error;
}

}

// A name look-up handed to a thread of its own: the system resolver cannot be interrupted, so the
// request waits for it only until its deadline or a cancel, and a late answer is dropped.
struct HTTPClientTransport::Lookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool abandoned = false;
    asio::ip::tcp::resolver::results_type results;
    std::error_code error;
};

HTTPClientTransport::HTTPClientTransport() = default;

HTTPClientTransport::~HTTPClientTransport()
{
    setCancellation(nullptr);
}

void HTTPClientTransport::setCancellation(std::shared_ptr<HTTPCancellation> cancellation)
{
    if (cancellation_)
        cancellation_->detach(cancellationId_);
    cancellation_ = std::move(cancellation);
    if (!cancellation_)
        return;
    cancellationId_ = cancellation_->attach([this] {
        // Closing on the request's own thread ends the operation under way; a close posted while
        // nothing runs is found by the next run, which also sees the cancel first.
        asio::post(io_, [this] {
            std::error_code ignored; // the socket may be closed already
            stream_.lowest_layer().close(ignored);
        });
        std::lock_guard lock(lookupMutex_);
        if (lookup_) {
            std::lock_guard lookupLock(lookup_->mutex);
            lookup_->changed.notify_all();
        }
    });
}

std::unique_ptr<HTTPClientTransport> HTTPClientTransport::connect(
    const HTTPOrigin& origin, const HTTPConnectionOptions& options, std::error_code& error)
{
    auto deadline = Clock::now() + seconds(options.connectTimeout);
    std::unique_ptr<HTTPClientTransport> transport(new HTTPClientTransport());
    transport->setCancellation(options.cancellation);
    error = transport->connectSocket(options.proxy ? *options.proxy : origin, deadline);
    if (!error && options.proxy && origin.scheme == "https")
        error = transport->openTunnel(origin, options, deadline);
    if (!error && origin.scheme == "https")
        error = transport->startTLS(origin, options, deadline);
    if (error)
        return nullptr;
    return transport;
}

std::error_code HTTPClientTransport::write(std::string_view bytes, double timeout)
{
    if (!secure_)
        return writePlain(bytes, seconds(timeout));
    std::error_code result;
    asio::async_write(
        stream_, asio::buffer(bytes.data(), bytes.size()), [&](std::error_code error, std::size_t) { result = error; });
    if (auto timedOut = runFor(seconds(timeout)))
        return timedOut;
    return result;
}

bool HTTPClientTransport::isQuiet()
{
    auto& socket = stream_.lowest_layer();
    if (!socket.is_open())
        return false;
    if (secure_ && SSL_pending(stream_.native_handle()) > 0)
        return false;
    char byte = 0;
    auto count = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::size_t HTTPClientTransport::readSome(char* buffer, std::size_t capacity, double timeout, std::error_code& error)
{
    std::size_t count = 0;
    auto done = [&](std::error_code result, std::size_t bytes) {
        error = result;
        count = bytes;
    };
    if (secure_)
        stream_.async_read_some(asio::buffer(buffer, capacity), done);
    else
        stream_.next_layer().async_read_some(asio::buffer(buffer, capacity), done);
    if (auto timedOut = runFor(seconds(timeout)))
        error = timedOut;
    // A peer that closes without TLS's closing message has still closed.
    if (error == asio::ssl::error::stream_truncated)
        error = asio::error::eof;
    return count;
}

std::error_code HTTPClientTransport::lookUp(
    const HTTPOrigin& to, Clock::time_point deadline, asio::ip::tcp::resolver::results_type& results)
{
    // An address needs no name server, so no thread of its own.
    if (isAddress(to.host)) {
        std::error_code error;
        asio::io_context io;
        results = asio::ip::tcp::resolver(io).resolve(to.host, std::to_string(to.port),
            asio::ip::resolver_base::numeric_host | asio::ip::resolver_base::numeric_service, error);
        return error;
    }
    auto lookup = std::make_shared<Lookup>();
    {
        std::lock_guard lock(lookupMutex_);
        lookup_ = lookup;
    }
    bool started = Thread::detach([lookup, host = to.host, port = std::to_string(to.port)] {
        Thread::setName("name lookup");
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        std::error_code error;
        auto found = resolver.resolve(host, port, asio::ip::resolver_base::numeric_service, error);
        std::lock_guard lock(lookup->mutex);
        lookup->results = std::move(found);
        lookup->error = error;
        lookup->done = true;
        lookup->changed.notify_all();
    });
    if (!started) {
        std::lock_guard lock(lookupMutex_);
        lookup_.reset();
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    std::unique_lock lock(lookup->mutex);
    bool done = lookup->changed.wait_until(
        lock, deadline, [&] { return lookup->done || (cancellation_ && cancellation_->isCancelled()); });
    auto error = lookup->done ? lookup->error : done ? asio::error::operation_aborted : asio::error::timed_out;
    results = lookup->results;
    lock.unlock();
    std::lock_guard ownLock(lookupMutex_);
    lookup_.reset();
    return error;
}

std::error_code HTTPClientTransport::connectSocket(const HTTPOrigin& to, Clock::time_point deadline)
{
    // The request's own thread waits for the look-up, so a slow name server holds up only the
    // request that asked, and no longer than its time-out.
    asio::ip::tcp::resolver::results_type endpoints;
    if (auto error = lookUp(to, deadline, endpoints))
        return error;
    std::error_code result;
    asio::async_connect(stream_.next_layer(), endpoints,
        [&](std::error_code connectError, const asio::ip::tcp::endpoint&) { result = connectError; });
    if (auto timedOut = runFor(remaining(deadline)))
        return timedOut;
    // A request ends in a piece smaller than a segment (the head, a body's last bytes). Held back
    // until the peer acknowledges the rest, it waits out the peer's delayed acknowledgement, some
    // 40 ms a request; every piece is a whole write already, so nothing is gained by holding it.
    if (!result)
        stream_.next_layer().set_option(asio::ip::tcp::no_delay(true), result);
    return result;
}

std::error_code HTTPClientTransport::openTunnel(
    const HTTPOrigin& origin, const HTTPConnectionOptions& options, Clock::time_point deadline)
{
    std::string authority = origin.host + ":" + std::to_string(origin.port);
    if (isAddress(origin.host) && origin.host.find(':') != std::string::npos)
        authority = "[" + origin.host + "]:" + std::to_string(origin.port);
    std::string authorization = options.proxyAuthorization;
    // A handshake bound to its connection (NTLM) takes two refusals before the tunnel opens.
    for (int leg = 0;; ++leg) {
        std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
        if (!authorization.empty()) {
            if (!httptext::isFieldValue(authorization))
                return std::make_error_code(std::errc::invalid_argument);
            request += "Proxy-Authorization: " + authorization + "\r\n";
        }
        request += "\r\n";
        if (auto error = writePlain(request, remaining(deadline)))
            return error;
        HTTPResponseParser parser(HTTPResponseParser::RequestKind::Connect);
        if (auto error = readTunnelAnswer(parser, HTTPResponseParser::Result::HeadComplete, deadline))
            return error;
        if (parser.statusCode() / 100 == 2)
            return {};
        if (parser.statusCode() == 407 && leg < 2 && options.tunnelChallenged) {
            // Its body is read first, so that the next CONNECT starts on a clean connection.
            auto next = options.tunnelChallenged(parser.headerFields());
            if (!next.empty() && !readTunnelAnswer(parser, HTTPResponseParser::Result::Complete, deadline)
                && parser.keepsConnection()) {
                authorization = next;
                continue;
            }
        }
        // Refused: the answer's body is not read, since the connection ends here.
        if (options.tunnelRefused)
            options.tunnelRefused(parser.statusCode(), parser.headerFields());
        if (parser.statusCode() == 407)
            return std::make_error_code(std::errc::permission_denied);
        return std::make_error_code(std::errc::connection_refused);
    }
}

std::error_code HTTPClientTransport::readTunnelAnswer(
    HTTPResponseParser& parser, HTTPResponseParser::Result until, Clock::time_point deadline)
{
    // One byte at a time: whatever follows the proxy's answer belongs to the TLS handshake.
    using Result = HTTPResponseParser::Result;
    std::size_t consumed = 0;
    auto result = parser.appendBytes({}, consumed);
    for (;;) {
        while (result == Result::BodyPiece)
            result = parser.appendBytes({}, consumed);
        if (result == until || result == Result::Complete)
            return {};
        if (result == Result::HeadComplete) {
            result = parser.appendBytes({}, consumed);
            continue;
        }
        if (result != Result::NeedMore)
            return std::make_error_code(std::errc::bad_message);
        char byte = 0;
        std::error_code error;
        std::size_t count = readSome(&byte, 1, std::chrono::duration<double>(remaining(deadline)).count(), error);
        if (error)
            return error;
        result = parser.appendBytes(std::string_view(&byte, count), consumed);
    }
}

std::error_code HTTPClientTransport::startTLS(
    const HTTPOrigin& origin, const HTTPConnectionOptions& options, Clock::time_point deadline)
{
    std::error_code error;
    SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
    tls_.set_default_verify_paths(error);
    if (!error && !options.extraTrustedCAFile.empty())
        tls_.load_verify_file(options.extraTrustedCAFile, error);
    if (!error)
        stream_.set_verify_mode(asio::ssl::verify_peer, error);
    if (!error)
        stream_.set_verify_callback(asio::ssl::host_name_verification(origin.host), error);
    if (error)
        return error;
    // Server name indication carries host names only, never addresses.
    if (!isAddress(origin.host) && SSL_set_tlsext_host_name(stream_.native_handle(), origin.host.c_str()) != 1)
        return std::make_error_code(std::errc::invalid_argument);
    std::error_code result;
    stream_.async_handshake(
        asio::ssl::stream_base::client, [&](std::error_code handshakeError) { result = handshakeError; });
    if (auto timedOut = runFor(remaining(deadline)))
        return timedOut;
    secure_ = !result;
    return result;
}

std::error_code HTTPClientTransport::runFor(Clock::duration timeout)
{
    io_.restart();
    bool cancelled = cancellation_ && cancellation_->isCancelled();
    if (!cancelled) {
        io_.run_for(timeout);
        cancelled = cancellation_ && cancellation_->isCancelled();
        if (io_.stopped() && !cancelled)
            return {};
    }
    std::error_code ignored; // closing is how the pending operation is cancelled; its failure changes nothing
    stream_.lowest_layer().close(ignored);
    io_.restart();
    io_.run();
    return cancelled ? asio::error::operation_aborted : asio::error::timed_out;
}

std::error_code HTTPClientTransport::writePlain(std::string_view bytes, Clock::duration timeout)
{
    std::error_code result;
    asio::async_write(stream_.next_layer(), asio::buffer(bytes.data(), bytes.size()),
        [&](std::error_code error, std::size_t) { result = error; });
    if (auto timedOut = runFor(timeout))
        return timedOut;
    return result;
}

}
