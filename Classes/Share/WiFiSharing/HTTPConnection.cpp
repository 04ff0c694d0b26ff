/*
 * Runs one connection as a small state machine. readHead waits for a head. processInput feeds
 * bytes to request_. headDidComplete checks the body length, Host, origin, method, version and
 * Expect, then either replies or starts takeBody. replyToHTTPRequest writes the head, and each
 * completed write brings socketDidWrite back into writeNextPiece until finishReply either reads
 * the next head or closes. Error replies go through replyWithError, whose AfterWrite value decides
 * what follows the write. The server calls checkDeadlines, givesWayFrom and noteMovement to
 * enforce timing, and die reports the end once.
 */
#include "Classes/Share/WiFiSharing/HTTPConnection.h"

#include "Clients/LocalHost.h"
#include "Clients/TextCase.h"

#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"
#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SecureRandom.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>

namespace {

// The "100 Continue" answer goes out while the body is read; its completion moves nothing on.
constexpr long interimTag = 1;

// Only ASCII digits are accepted, at most 19 of them, so stoull cannot overflow: 19 nines is below
// 2^64. Empty text, a sign or a space gives none, and "0012" gives 12.
std::optional<std::uint64_t> decimal(const std::string& text)
{
    if (text.empty() || text.size() > 19
        || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::stoull(text);
}

// The end is inclusive: start 100 and length 50 of 1000 give "bytes 100-149/1000".
std::string contentRange(const HTTPRangeRequest::ByteRange& range, std::uint64_t contentLength)
{
    return "bytes " + std::to_string(range.start) + "-" + std::to_string(range.start + range.length - 1) + "/"
        + std::to_string(contentLength);
}

}

// limits_ is declared before movement_, so it is already set when movement_ reads the stall limit
// from it. The limits are copied once, at construction.
HTTPConnection::HTTPConnection(std::shared_ptr<clients::AsyncSocket> socket, clients::HTTPServer& server)
    : socket_(std::move(socket))
    , server_(server)
    , limits_(server.limits())
    , movement_(limits_.stall)
{
    socket_->setDelegate(this);
}

HTTPConnection::~HTTPConnection()
{
    // The delegate is cleared first so that the disconnect is not reported back to an object being
    // destroyed.
    socket_->setDelegate(nullptr);
    socket_->disconnect();
}

bool HTTPConnection::supportsMethodAtPath(const std::string& method, const std::string& path)
{
    (void)path;
    // By default only reads are served, and a POST or PUT is answered 405 in headDidComplete
    // unless a subclass widens this.
    return method == "GET" || method == "HEAD";
}

bool HTTPConnection::supportsPOSTWithSize(const std::string& path, std::uint64_t contentLength)
{
    (void)path;
    (void)contentLength;
    // By default a body of any size is accepted, and processDataChunk below ignores its bytes.
    return true;
}

std::shared_ptr<HTTPResponse> HTTPConnection::httpResponseForMethodURI(
    const std::string& method, const std::string& uri)
{
    (void)method;
    auto path = filePathForURI(uri);
    // A null response makes replyToHTTPRequest answer 404.
    return path ? HTTPFileResponse::initWithFilePath(*path) : nullptr;
}

std::optional<std::filesystem::path> HTTPConnection::filePathForURI(const std::string& uri)
{
    // With no document root, nothing is served.
    if (server_.documentRoot().empty())
        return std::nullopt;
    auto components = HTTPRequestPath::components(uri);
    if (!components)
        return std::nullopt;
    // A URI naming a folder, such as "/docs/", gets "index.html" appended as its last component.
    if (HTTPRequestPath::namesFolder(uri))
        components->push_back("index.html");
    return HTTPRequestPath::containedPath(server_.documentRoot(), *components);
}

void HTTPConnection::prepareForBodyWithSize(std::uint64_t contentLength)
{
    (void)contentLength;
}

void HTTPConnection::processDataChunk(std::string_view chunk)
{
    (void)chunk;
}

std::string HTTPConnection::dateAsString(std::chrono::system_clock::time_point date)
{
    static const char* const days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
        "Dec" };
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    // Every reply of the same second asks for the same text.
    thread_local std::time_t lastSeconds = -1;
    thread_local std::string lastText;
    if (seconds == lastSeconds)
        return lastText;
    std::tm utc {};
    // UTC is used so the fixed "GMT" suffix holds. The day and month names come from the tables,
    // not the locale.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
        months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    lastSeconds = seconds;
    lastText = text;
    return lastText;
}

// The state is marked Closed and the delegate cleared, so no later write or read callback moves
// this connection on. die is not called here.
void HTTPConnection::abandon()
{
    state_ = State::Closed;
    socket_->setDelegate(nullptr);
    socket_->disconnect();
}

void HTTPConnection::checkDeadlines(platform::Clock::TimePoint now)
{
    // The head deadline counts from the first byte of the head, not from when the connection
    // became idle.
    if (state_ == State::ReadingHead && headStarted_
        && now - *headStarted_ >= platform::Clock::duration(limits_.headDeadline)) {
        replyWithError(408, AfterWrite::Close);
        return;
    }
    if (state_ != State::ReadingBody)
        return;
    // Over any window of the rate's length the body must have come at the least rate.
    bodyProgress_.emplace_back(now, requestContentLengthReceived_);
    auto window = platform::Clock::duration(limits_.bodyRateWindow);
    // Samples are dropped while the second one is already a window old, so the front one is the
    // newest sample at least a window back. With a 10 s window and a rate of 100, the minimum is
    // 1000 bytes. If the front sample shows 5000 bytes and 5800 have now arrived, that is 800,
    // below the minimum, and the reply is 408.
    while (bodyProgress_.size() > 1 && now - bodyProgress_[1].first >= window)
        bodyProgress_.pop_front();
    const auto& [since, received] = bodyProgress_.front();
    auto minimum = static_cast<std::uint64_t>(limits_.bodyMinimumRate * limits_.bodyRateWindow);
    // No judgement is made until a full window has passed since the front sample, so a body that
    // has just started is never cut off early.
    if (now - since >= window && requestContentLengthReceived_ - received < minimum)
        replyWithError(408, AfterWrite::Close);
}

std::optional<platform::Clock::TimePoint> HTTPConnection::givesWayFrom() const
{
    if (state_ == State::Closed)
        return std::nullopt;
    // A reply the client takes a byte at a time, or not at all, keeps no place however long it is.
    const auto stalled = movement_.stalledFrom(socket_->bytesMoved(), platform::Clock::now());
    const auto idle = idleGivesWayFrom();
    // The earlier of the stall time and the idle time wins; while writing, only the stall time
    // applies.
    return idle ? std::min(*idle, stalled) : stalled;
}

void HTTPConnection::noteMovement(platform::Clock::TimePoint now)
{
    movement_.note(socket_->bytesMoved(), now);
}

std::optional<platform::Clock::TimePoint> HTTPConnection::idleGivesWayFrom() const
{
    if (state_ != State::ReadingHead)
        return std::nullopt;
    // Once a head has started, the grace counts from its first byte, whatever the idle time.
    if (headStarted_)
        return *headStarted_ + platform::Clock::duration(limits_.headGrace);
    // Bytes of a request that the run loop has not read yet make it busy all the same.
    if (!idleSince_ || socket_->hasUnreadInput())
        return std::nullopt;
    return *idleSince_ + platform::Clock::duration(limits_.idleGrace);
}

void HTTPConnection::socketDidConnect(clients::AsyncSocket&)
{
    readHead();
}

void HTTPConnection::socketDidRead(clients::AsyncSocket&, std::string_view chunk)
{
    input_.append(chunk);
    processInput();
}

void HTTPConnection::socketDidWrite(clients::AsyncSocket&, long tag)
{
    // The 100 Continue write is ignored here. For Close nothing is done either, because
    // disconnectAfterWriting already ends the connection.
    if (state_ != State::Writing || tag == interimTag)
        return;
    if (afterWrite_ == AfterWrite::SendBody)
        writeNextPiece();
    else if (afterWrite_ == AfterWrite::ReadNext)
        finishReply();
}

void HTTPConnection::socketDidDisconnect(clients::AsyncSocket&)
{
    die();
}

void HTTPConnection::readHead()
{
    // The per-request timing is reset here, before any bytes of the next request are looked at.
    state_ = State::ReadingHead;
    idleSince_ = platform::Clock::now();
    headStarted_.reset();
    socket_->startReading(limits_.idleTimeout);
    // Bytes of a pipelined request that are already buffered are parsed now, since no new read may
    // bring them.
    processInput();
    // Last: a newcomer may take this connection's place in a while.
    server_.connectionDidBecomeIdle(*this);
}

void HTTPConnection::processInput()
{
    // When a head without a body completes, the reply sets the state to Writing and the loop
    // stops. A pipelined next request then stays in input_ until finishReply calls readHead.
    while (!input_.empty()) {
        if (state_ == State::ReadingBody) {
            takeBody();
            return;
        }
        if (state_ != State::ReadingHead)
            return;
        if (!headStarted_)
            headStarted_ = platform::Clock::now();
        // appendBytes reports how much it took. Only that much is erased, so bytes after the head
        // stay for the body or the next request.
        std::size_t consumed = 0;
        auto result = request_.appendBytes(input_, consumed);
        input_.erase(0, consumed);
        switch (result) {
        case clients::HTTPMessage::Result::NeedMore:
            return;
        case clients::HTTPMessage::Result::TooLarge:
            // An over-long head gets no reply: answering would mean reading on.
            state_ = State::Closed;
            socket_->disconnect();
            return;
        case clients::HTTPMessage::Result::AtLineLimit:
            replyWithError(431, AfterWrite::Close);
            return;
        case clients::HTTPMessage::Result::Bad:
            handleInvalidRequest();
            return;
        case clients::HTTPMessage::Result::Complete:
            // Clearing the start keeps the head deadline from firing while the body is read or the
            // reply is written.
            headStarted_.reset();
            headDidComplete();
            break;
        }
    }
}

void HTTPConnection::headDidComplete()
{
    const std::string& method = request_.method();
    bool hasBody = method == "POST" || method == "PUT";
    // bodyLengthOrReply has already replied when it gives none. Because it runs first, a GET with
    // a Content-Length gets 400 before its Host is checked.
    auto length = bodyLengthOrReply();
    if (!length)
        return;
    // An HTTP/1.1 request names exactly one host; two could be read differently by a proxy on the way.
    const std::size_t hostFields = request_.headerFieldCount("Host");
    // An HTTP/1.0 request may omit Host; an HTTP/1.1 request may not.
    if (hostFields > 1 || (hostFields == 0 && request_.version() == "HTTP/1.1")) {
        handleInvalidRequest();
        return;
    }
    if (!isForThisMachine()) {
        replyWithError(421, AfterWrite::Close);
        return;
    }
    if (hasBody && !comesFromThisServer()) {
        replyWithError(403, AfterWrite::Close);
        return;
    }
    if (!supportsMethodAtPath(method, request_.target())) {
        handleUnknownMethod(method);
        return;
    }
    if (request_.version() != "HTTP/1.1") {
        // A body we will not read would be taken for the next request.
        closeAfterReply_ = hasBody && *length > 0;
        handleVersionNotSupported(request_.version());
        return;
    }
    // The counters are reset for each request, before the body is read.
    requestContentLength_ = *length;
    requestContentLengthReceived_ = 0;
    if (!hasBody) {
        replyToHTTPRequest();
        return;
    }
    auto expect = request_.headerField("Expect");
    // Any Expect other than 100-continue, compared ignoring case, gets 417 and a close.
    if (expect && !clients::equalsIgnoringCase(*expect, "100-continue")) {
        replyWithError(417, AfterWrite::Close);
        return;
    }
    if (!supportsPOSTWithSize(request_.target(), *length)) {
        const int status = statusForRefusedPOSTWithSize(*length);
        // A client that waits for the go-ahead sends no body. Any other is sending it now, and a
        // close with its bytes unread resets the connection before the reply can be read, so a
        // body the server could have taken is read and dropped first.
        if (expect || status == 413) {
            replyWithError(status, AfterWrite::Close);
            return;
        }
        // Example: a subclass refuses with 507 and the client sent no Expect. The body is then
        // read, counted and dropped, and 507 is sent once it has all come.
        refusalAfterBody_ = status;
    } else if (expect) {
        // The interim reply carries interimTag so that its completion does not start the reply
        // body.
        socket_->write(clients::Bytes("HTTP/1.1 100 Continue\r\n\r\n"), limits_.writeTimeout, interimTag);
        prepareForBodyWithSize(*length);
    } else {
        prepareForBodyWithSize(*length);
    }
    state_ = State::ReadingBody;
    // A zero sample at the start gives the first rate check its baseline.
    bodyProgress_ = { { platform::Clock::now(), 0 } };
    socket_->startReading(limits_.idleTimeout);
    takeBody();
}

bool HTTPConnection::isForThisMachine() const
{
    // Only a browser can be led here under another name, and a browser always says which.
    auto host = request_.headerField("Host");
    // Only an HTTP/1.0 request reaches this point without a Host.
    if (!host)
        return true;
    auto name = clients::LocalHost::hostOfAuthority(*host);
    // A Host whose name cannot be parsed, or that does not name this machine for the socket's
    // local address, is refused with 421.
    return name && clients::LocalHost::isThisMachine(*name, socket_->localAddress());
}

bool HTTPConnection::comesFromThisServer() const
{
    // Origin is preferred over Referer. When there is neither, the request is allowed.
    auto from = request_.headerField("Origin");
    if (!from)
        from = request_.headerField("Referer");
    if (!from)
        return true;
    auto host = request_.headerField("Host");
    auto authority = clients::LocalHost::authorityOfURL(*from);
    // The authority taken from that URL must equal the Host field, lowercased. A missing Host or a
    // URL that cannot be parsed refuses the request.
    return host && authority && *authority == clients::lowercased(*host);
}

std::optional<std::uint64_t> HTTPConnection::bodyLengthOrReply()
{
    const std::string& method = request_.method();
    std::size_t lengthFields = request_.headerFieldCount("Content-Length");
    // Chunked bodies are not read, and a length beside a transfer coding is ambiguous.
    if (request_.headerFieldCount("Transfer-Encoding") > 0) {
        handleInvalidRequest();
        return std::nullopt;
    }
    if (method != "POST" && method != "PUT") {
        if (lengthFields > 0) {
            handleInvalidRequest();
            return std::nullopt;
        }
        return 0;
    }
    // POST and PUT need exactly one Content-Length made of digits. Two fields, none, or "12a" all
    // get 400.
    auto length = lengthFields == 1 ? decimal(*request_.headerField("Content-Length")) : std::nullopt;
    if (!length)
        handleInvalidRequest();
    return length;
}

void HTTPConnection::takeBody()
{
    while (state_ == State::ReadingBody && requestContentLengthReceived_ < requestContentLength_ && !input_.empty()) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(
            { input_.size(), requestContentLength_ - requestContentLengthReceived_, bodyChunkSize }));
        requestContentLengthReceived_ += take;
        // While a refusal is pending, bytes are counted but not handed on.
        if (!refusalAfterBody_)
            processDataChunk(std::string_view(input_.data(), take));
        input_.erase(0, take);
    }
    if (state_ != State::ReadingBody || requestContentLengthReceived_ != requestContentLength_)
        return;
    // exchange clears the refusal so that it cannot carry over to the next request.
    if (const auto refusal = std::exchange(refusalAfterBody_, std::nullopt))
        replyWithError(*refusal, AfterWrite::Close);
    else
        replyToHTTPRequest();
}

void HTTPConnection::replyToHTTPRequest()
{
    state_ = State::Writing;
    // Reading stops during the reply; bytes already buffered stay in input_.
    socket_->stopReading();
    httpResponse_ = httpResponseForMethodURI(request_.method(), request_.target());
    if (!httpResponse_) {
        handleResourceNotFound();
        return;
    }
    std::uint64_t length = httpResponse_->contentLength();
    auto rangeHeader = request_.headerField("Range");
    clients::HTTPMessage head = clients::HTTPMessage::response(httpResponse_->status());
    // Ranges are honoured only for a 200 whose Range header parses. Otherwise the header is
    // ignored and one range covers the whole body.
    if (httpResponse_->status() == 200 && rangeHeader && parseRangeRequestWithContentLength(*rangeHeader, length)) {
        head = ranges_.size() == 1 ? prepareUniRangeResponse(length) : prepareMultiRangeResponse(length);
    } else {
        ranges_ = { { 0, length } };
        head.setHeaderField("Content-Length", std::to_string(length));
        // "is_download" anywhere in the target, query included, makes the reply an attachment.
        if (request_.target().find("is_download") != std::string::npos)
            head.setHeaderField("content-disposition", "attachment");
    }
    // When other connections wait for a place, this one closes after its reply to free its place.
    if (server_.othersWaitFor(*this)) {
        closeAfterReply_ = true;
        head.setHeaderField("Connection", "close");
    }
    headOnly_ = request_.method() == "HEAD";
    rangeIndex_ = 0;
    rangeDone_ = 0;
    partHeadWritten_ = false;
    closingWritten_ = false;
    afterWrite_ = AfterWrite::SendBody;
    clients::Bytes body;
    // A small body made in memory (a page) leaves in the same write as its head; the head of a
    // body sent from a file waits to leave with the file's first bytes.
    const auto& first = ranges_.front();
    const bool sendsFile = !headOnly_ && ranges_headers_.empty() && first.length > 0
        && httpResponse_->fileRegion(first.start, first.length);
    // A body of at most replyPieceSize that is not sent from a file leaves with its head.
    // rangeDone_ records it, so the next writeNextPiece finds nothing left, or reads on if the
    // read came short.
    if (!headOnly_ && ranges_headers_.empty() && first.length <= replyPieceSize && !sendsFile) {
        httpResponse_->setOffset(first.start);
        body = httpResponse_->readDataOfLength(static_cast<std::size_t>(first.length));
        rangeDone_ = body.size();
    }
    if (sendsFile)
        socket_->writeBeforeFile(clients::Bytes(preprocessResponse(head)), limits_.writeTimeout, 0);
    else
        socket_->write(clients::Bytes(preprocessResponse(head)), std::move(body), limits_.writeTimeout, 0);
}

bool HTTPConnection::parseRangeRequestWithContentLength(const std::string& header, std::uint64_t contentLength)
{
    auto ranges = HTTPRangeRequest::parse(header, contentLength);
    if (!ranges)
        return false;
    ranges_ = std::move(*ranges);
    return true;
}

clients::HTTPMessage HTTPConnection::prepareUniRangeResponse(std::uint64_t contentLength)
{
    auto head = clients::HTTPMessage::response(206);
    head.setHeaderField("Content-Length", std::to_string(ranges_.front().length));
    head.setHeaderField("Content-Range", contentRange(ranges_.front(), contentLength));
    return head;
}

clients::HTTPMessage HTTPConnection::prepareMultiRangeResponse(std::uint64_t contentLength)
{
    // The boundary is a random UUID. Content-Length is summed from the exact part heads stored
    // here, each range's length and the closing delimiter. The stored heads are later written
    // verbatim, so the count matches the bytes sent.
    ranges_boundry_ = platform::SecureRandom::uuidString();
    std::uint64_t total = 0;
    ranges_headers_.clear();
    for (const auto& range : ranges_) {
        std::string partHead = "\r\n--" + ranges_boundry_ + "\r\nContent-Range: " + contentRange(range, contentLength)
            + "\r\n\r\n";
        total += partHead.size() + range.length;
        ranges_headers_.emplace_back(std::move(partHead));
    }
    total += ("\r\n--" + ranges_boundry_ + "--\r\n").size();
    auto head = clients::HTTPMessage::response(206);
    head.setHeaderField("Content-Length", std::to_string(total));
    head.setHeaderField("Content-Type", "multipart/byteranges; boundary=" + ranges_boundry_);
    return head;
}

std::string HTTPConnection::preprocessResponse(clients::HTTPMessage& response)
{
    response.setHeaderField("Date", dateAsString(std::chrono::system_clock::now()));
    response.setHeaderField("Accept-Ranges", "bytes");
    response.setHeaderField("X-Content-Type-Options", "nosniff");
    // The response's own headers are added only under names not already set, so the Content-Length
    // and Content-Range set here win.
    if (httpResponse_) {
        for (auto& [name, value] : httpResponse_->httpHeaders()) {
            if (response.headerFieldCount(name) == 0)
                response.setHeaderField(std::move(name), std::move(value));
        }
    }
    return response.serializedResponse();
}

void HTTPConnection::writeNextPiece()
{
    bool multipart = !ranges_headers_.empty();
    // Each call issues at most one write and returns, and the next call comes from that write's
    // completion, so writes never overlap. For several ranges, the order is part head, data, next
    // part head, and so on, then the closing delimiter. HEAD skips the body entirely.
    while (!headOnly_ && rangeIndex_ < ranges_.size()) {
        const auto& range = ranges_[rangeIndex_];
        if (multipart && !partHeadWritten_) {
            partHeadWritten_ = true;
            socket_->write(ranges_headers_[rangeIndex_], limits_.writeTimeout, 0);
            return;
        }
        std::uint64_t remaining = range.length - rangeDone_;
        if (remaining == 0) {
            ++rangeIndex_;
            rangeDone_ = 0;
            partHeadWritten_ = false;
            continue;
        }
        std::uint64_t from = range.start + rangeDone_;
        // A file region sends all of the rest of the range in one writeFile; otherwise pieces of
        // at most replyPieceSize are read.
        if (auto region = httpResponse_->fileRegion(from, remaining)) {
            rangeDone_ += remaining;
            socket_->writeFile(*region, limits_.writeTimeout, 0);
            return;
        }
        httpResponse_->setOffset(from);
        clients::Bytes piece = httpResponse_->readDataOfLength(
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, replyPieceSize)));
        if (piece.empty()) {
            // The file shrank under us; the length we promised can no longer be kept.
            abandon();
            die();
            return;
        }
        rangeDone_ += piece.size();
        socket_->write(std::move(piece), limits_.writeTimeout, 0);
        return;
    }
    if (multipart && !headOnly_ && !closingWritten_) {
        closingWritten_ = true;
        socket_->write(clients::Bytes("\r\n--" + ranges_boundry_ + "--\r\n"), limits_.writeTimeout, 0);
        return;
    }
    finishReply();
}

void HTTPConnection::finishReply()
{
    // Per-reply and per-request state is cleared before the next head, so nothing from this
    // exchange leaks into the next.
    httpResponse_.reset();
    ranges_.clear();
    ranges_headers_.clear();
    ranges_boundry_.clear();
    request_ = clients::HTTPMessage::request();
    requestContentLength_ = 0;
    requestContentLengthReceived_ = 0;
    if (closeAfterReply_) {
        state_ = State::Closed;
        socket_->disconnect();
        return;
    }
    readHead();
}

int HTTPConnection::statusForRefusedPOSTWithSize(std::uint64_t) const
{
    // By default a refused body is answered 413 whatever its size, which makes headDidComplete
    // reject it without reading it.
    return 413;
}

void HTTPConnection::handleResourceNotFound()
{
    replyWithError(404, AfterWrite::ReadNext);
}

void HTTPConnection::handleUnknownMethod(const std::string&)
{
    replyWithError(405, AfterWrite::Close);
}

void HTTPConnection::handleInvalidRequest()
{
    replyWithError(400, AfterWrite::Close);
}

void HTTPConnection::handleVersionNotSupported(const std::string&)
{
    // The connection stays open after 505 unless headDidComplete found an unread body.
    replyWithError(505, closeAfterReply_ ? AfterWrite::Close : AfterWrite::ReadNext);
}

void HTTPConnection::replyWithError(int status, AfterWrite after)
{
    state_ = State::Writing;
    socket_->stopReading();
    // The response is cleared so that preprocessResponse adds none of its headers to the error.
    httpResponse_.reset();
    auto head = clients::HTTPMessage::response(status);
    head.setHeaderField("Content-Length", "0");
    afterWrite_ = after;
    socket_->write(clients::Bytes(preprocessResponse(head)), limits_.writeTimeout, 0);
    if (after == AfterWrite::Close)
        socket_->disconnectAfterWriting();
}

void HTTPConnection::die()
{
    // Both writeNextPiece and socketDidDisconnect can reach this, so the notification is posted
    // once.
    if (dead_)
        return;
    dead_ = true;
    state_ = State::Closed;
    // The pointer is posted as the server's Connection type, so observers see it as that base
    // pointer.
    const clients::HTTPServer::Connection* self = this;
    platform::NotificationCenter::defaultCenter().post(std::string(clients::HTTPConnectionDidDie), self);
}
