#include "Platform/Foundation/HTTPClientConnection.h"

#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPClientTransport.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"

namespace platform {

namespace {

// A body goes out in pieces of this size. Each piece costs a look for an early answer, a write,
// a read of its source and a progress report to the requester's thread; at 16 KB those took as
// much CPU time as the copying itself on a large upload.
constexpr std::size_t bufferSize = 65536;

}

std::unique_ptr<HTTPClientConnection> HTTPClientConnection::open(
    const HTTPOrigin& origin, const HTTPConnectionOptions& options, std::error_code& error)
{
    if (origin.scheme != "http" && origin.scheme != "https") {
        error = std::make_error_code(std::errc::protocol_not_supported);
        return nullptr;
    }
    auto transport = HTTPClientTransport::connect(origin, options, error);
    if (!transport)
        return nullptr;
    return std::unique_ptr<HTTPClientConnection>(new HTTPClientConnection(origin, options, std::move(transport)));
}

HTTPClientConnection::HTTPClientConnection(
    HTTPOrigin origin, HTTPConnectionOptions options, std::unique_ptr<HTTPClientTransport> transport)
    : origin_(std::move(origin))
    , options_(std::move(options))
    , transport_(std::move(transport))
{
}

HTTPClientConnection::~HTTPClientConnection() = default;

bool HTTPClientConnection::isReusable() const
{
    return reusable_ && !(options_.cancellation && options_.cancellation->isCancelled());
}

bool HTTPClientConnection::isQuiet() const
{
    return start_ == end_ && transport_->isQuiet();
}

void HTTPClientConnection::setRequestOptions(const HTTPConnectionOptions& options)
{
    options_.ioTimeout = options.ioTimeout;
    options_.bodyBytesWritten = options.bodyBytesWritten;
    options_.cancellation = options.cancellation;
    // Only heard while a tunnel opens, which is over; the last request's listener may be gone.
    options_.tunnelRefused = nullptr;
    transport_->setCancellation(options.cancellation);
}

std::error_code HTTPClientConnection::sendRequest(const HTTPRequestMessage& request)
{
    reusable_ = false;
    bodyBytesWritten_ = 0;
    ++requestCount_;
    HTTPRequestMessage sent = request;
    // A proxy forwarding plain HTTP needs the whole address in the request line.
    if (options_.proxy && origin_.scheme == "http" && sent.target().starts_with("/"))
        sent.setTarget("http://" + origin_.host + ":" + std::to_string(origin_.port) + sent.target());
    auto head = sent.serializedHead();
    if (!head)
        return std::make_error_code(std::errc::invalid_argument);
    if (auto error = transport_->write(*head, options_.ioTimeout))
        return error;
    answeredEarly_ = false;
    auto error = writeBody(request);
    // A server that answers early and closes makes the rest of the body fail to go; its answer
    // may still be waiting to be read.
    if (error == std::errc::operation_in_progress || isPeerClose(error)) {
        answeredEarly_ = true;
        return {};
    }
    return error;
}

bool HTTPClientConnection::isPeerClose(std::error_code error)
{
    return error == std::errc::connection_aborted || error == std::errc::connection_reset
        || error == std::errc::broken_pipe || error == asio::error::eof || error == asio::error::connection_reset
        || error == asio::error::broken_pipe || error == asio::error::connection_aborted;
}

HTTPResponseParser::Result HTTPClientConnection::readResponse(HTTPResponseParser& parser, std::error_code& error)
{
    error = {};
    for (;;) {
        std::size_t consumed = 0;
        auto result = parser.appendBytes(std::string_view(buffer_.data() + start_, end_ - start_), consumed);
        start_ += consumed;
        if (result == HTTPResponseParser::Result::Complete)
            reusable_ = parser.keepsConnection() && start_ == end_ && !answeredEarly_;
        if (result == HTTPResponseParser::Result::Bad || result == HTTPResponseParser::Result::TooLarge)
            error = std::make_error_code(std::errc::bad_message);
        if (result != HTTPResponseParser::Result::NeedMore)
            return result;
        start_ = end_ = 0;
        end_ = transport_->readSome(buffer_.data(), buffer_.size(), options_.ioTimeout, error);
        if (error == asio::error::eof) {
            error = {};
            result = parser.closeInput();
            if (result != HTTPResponseParser::Result::Complete)
                error = std::make_error_code(std::errc::connection_aborted);
            return result;
        }
        if (error)
            return HTTPResponseParser::Result::Bad;
    }
}

std::error_code HTTPClientConnection::writeBody(const HTTPRequestMessage& request)
{
    const auto& source = request.bodySource();
    if (!source) {
        const std::string& body = request.body();
        for (std::size_t offset = 0; offset < body.size(); offset += bufferSize) {
            if (auto error = writeCounted(std::string_view(body).substr(offset, bufferSize)))
                return error;
        }
        return {};
    }
    bodyBuffer_.resize(bufferSize);
    for (;;) {
        auto count = source->read(bodyBuffer_.data(), bodyBuffer_.size());
        if (!count)
            return std::make_error_code(std::errc::io_error);
        if (*count == 0)
            return {};
        if (auto error = writeCounted(std::string_view(bodyBuffer_.data(), *count)))
            return error;
    }
}

std::error_code HTTPClientConnection::writeCounted(std::string_view bytes)
{
    // A final answer already here ends the upload. Only plain connections are asked: TLS sends
    // records of its own (session tickets) that are no answer.
    if (origin_.scheme != "https" && !transport_->isQuiet()) {
        if (auto error = takeEarlyBytes())
            return error;
        if (holdsFinalAnswer())
            return std::make_error_code(std::errc::operation_in_progress);
    }
    if (auto error = transport_->write(bytes, options_.ioTimeout))
        return error;
    bodyBytesWritten_ += bytes.size();
    if (options_.bodyBytesWritten)
        options_.bodyBytesWritten(bodyBytesWritten_);
    return {};
}

std::error_code HTTPClientConnection::takeEarlyBytes()
{
    if (end_ == buffer_.size())
        return {};
    std::error_code error;
    end_ += transport_->readSome(buffer_.data() + end_, buffer_.size() - end_, options_.ioTimeout, error);
    // The peer's close ends the upload too; whatever it said before is read as the answer.
    if (error == asio::error::eof)
        return std::make_error_code(std::errc::operation_in_progress);
    return error;
}

bool HTTPClientConnection::holdsFinalAnswer() const
{
    // A server may send interim answers (100 Continue) whenever it likes, also unasked: they are
    // left for readResponse to pass over, and the body goes on. Only the status line of a final
    // answer, or bytes that cannot be interim answers, end it.
    HTTPResponseParser early;
    std::size_t consumed = 0;
    auto result = early.appendBytes(std::string_view(buffer_.data() + start_, end_ - start_), consumed);
    return result != HTTPResponseParser::Result::NeedMore || early.statusCode() >= 200;
}

}
