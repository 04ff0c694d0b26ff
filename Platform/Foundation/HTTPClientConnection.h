#pragma once

#include "Platform/Foundation/HTTPResponseParser.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

class HTTPCancellation;
class HTTPClientTransport;
class HTTPRequestMessage;

// Where a connection goes: what the pool keys its connections by.
struct HTTPOrigin {
    std::string scheme; // "http" or "https"
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const HTTPOrigin&) const = default;
};

struct HTTPConnectionOptions {
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    // Name look-up, connect, proxy tunnel and TLS handshake together.
    double connectTimeout = 60;
    // Each read, and each write of up to 16 KiB, that has not finished by then fails the connection.
    double ioTimeout = 120;
    // A PEM file of one more certificate authority to trust besides the system's (tests use it).
    // The peer is verified in every case.
    std::string extraTrustedCAFile;
    // A proxy to go through: plain requests in absolute form, https through a CONNECT tunnel.
    std::optional<HTTPOrigin> proxy;
    // The Proxy-Authorization value a CONNECT carries; empty for none.
    std::string proxyAuthorization;
    // Told the status and header fields when the proxy refuses a CONNECT (a 407 carries the
    // challenge to answer); the connection then fails.
    std::function<void(int, const HeaderFields&)> tunnelRefused;
    // Asked, when the proxy answers a CONNECT with a 407 it means to go on with on the same
    // connection (NTLM's second leg), for the next Proxy-Authorization value; empty gives up.
    std::function<std::string(const HeaderFields&)> tunnelChallenged;
    // Told the total of body bytes written after every write.
    std::function<void(std::uint64_t)> bodyBytesWritten;
    // Lets another thread stop the connection's calls; none: only time-outs end them.
    std::shared_ptr<HTTPCancellation> cancellation;
};

// One HTTP/1.1 connection, plain or TLS 1.2+, used by one request at a time on the request's own
// thread: each call blocks until it is done or its time-out passes. Certificates are checked
// against the system store (and the extra authority) and the origin's host name; this cannot be
// turned off.
class HTTPClientConnection {
public:
    // The most a body piece holds: whatever the peer sends, a read is bounded by it.
    static constexpr std::size_t readSize = 262144;

    // Looks the host up on the calling thread, connects, tunnels through the proxy and shakes hands.
    static std::unique_ptr<HTTPClientConnection> open(
        const HTTPOrigin& origin, const HTTPConnectionOptions& options, std::error_code& error);
    ~HTTPClientConnection();
    HTTPClientConnection(const HTTPClientConnection&) = delete;
    HTTPClientConnection& operator=(const HTTPClientConnection&) = delete;

    const HTTPOrigin& origin() const { return origin_; }
    const std::optional<HTTPOrigin>& proxy() const { return options_.proxy; }
    // A kept-alive connection taken up by another request works under that request's time-outs,
    // progress callback and cancellation (where it goes and how it was opened stay).
    void setRequestOptions(const HTTPConnectionOptions& options);

    // The head, then the body from memory or from its source, counting the body bytes written. A
    // server may answer before it has the whole body (a 413, say) and close: then the rest of the
    // body is not sent, and the answer is what readResponse reads. Interim answers that come
    // meanwhile (an unasked 100 Continue) do not stop the body.
    [[nodiscard]] std::error_code sendRequest(const HTTPRequestMessage& request);
    std::uint64_t bodyBytesWritten() const { return bodyBytesWritten_; }

    // Reads until the parser has an event other than NeedMore; a body piece stays valid until the
    // next call. Bad or TooLarge come with an error, as do failures of the connection itself.
    HTTPResponseParser::Result readResponse(HTTPResponseParser& parser, std::error_code& error);

    // The last response ended cleanly and the peer keeps the connection open for another request.
    // Never after a cancel.
    bool isReusable() const;
    // The peer ended the connection: what a server does to an idle connection it no longer keeps.
    static bool isPeerClose(std::error_code error);
    // Nothing waits to be read and the peer has not closed: an idle connection fit for reuse.
    bool isQuiet() const;
    // Requests sent on this connection so far.
    int requestCount() const { return requestCount_; }

private:
    HTTPClientConnection(
        HTTPOrigin origin, HTTPConnectionOptions options, std::unique_ptr<HTTPClientTransport> transport);
    std::error_code writeBody(const HTTPRequestMessage& request);
    std::error_code writeCounted(std::string_view bytes);
    // Reads what the server sent while the body goes out into the buffer, for readResponse.
    std::error_code takeEarlyBytes();
    // The buffer holds the start of a final answer (not only interim ones).
    bool holdsFinalAnswer() const;

    HTTPOrigin origin_;
    HTTPConnectionOptions options_;
    std::unique_ptr<HTTPClientTransport> transport_;
    std::atomic<std::uint64_t> bodyBytesWritten_ = 0;
    // Large enough that a fast download is read in a few big pieces, not many small ones.
    std::vector<char> buffer_ = std::vector<char>(readSize);
    // A body source's pieces pass through here. Kept with the connection: on the stack of the
    // request's own thread it was faulted in afresh for every request, and the thread's end gave
    // those pages back with a flush of every core's address cache, most of a piece's cost in a
    // resumable upload's hundreds of requests.
    std::vector<char> bodyBuffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool reusable_ = false;
    // The server answered before the whole body was sent: the connection ends with this answer.
    bool answeredEarly_ = false;
    int requestCount_ = 0;
};

}
