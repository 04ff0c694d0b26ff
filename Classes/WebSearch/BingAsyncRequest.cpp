/*
 * Bridges a URL connection to a BingResponseDelegate. Body bytes gather in responseData_, and on
 * completion the XML is parsed with BingXMLDelegate and the response or the error is passed on.
 * Every ending, whether success, failure or cancel, goes through finish, which drops the delegate,
 * the body, the connection and the self reference, so at most one answer is delivered.
 */
#include "Classes/WebSearch/BingAsyncRequest.h"

#include "Classes/WebSearch/BingResponseDelegate.h"
#include "Classes/WebSearch/BingXMLDelegate.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"

std::shared_ptr<BingAsyncRequest> BingAsyncRequest::initWithDelegate(std::shared_ptr<BingResponseDelegate> delegate)
{
    return std::make_shared<BingAsyncRequest>(std::move(delegate));
}

BingAsyncRequest::BingAsyncRequest(std::shared_ptr<BingResponseDelegate> delegate)
    : delegate_(std::move(delegate))
{
}

std::shared_ptr<platform::URLConnection> BingAsyncRequest::start(platform::URLRequest request)
{
    // The connection holds only a weak pointer to this request; self_ is what keeps it alive, and
    // it is set before the connection starts.
    connection_ = platform::URLConnection::create(std::move(request), weak_from_this());
    self_ = shared_from_this();
    connection_->start();
    return connection_;
}

void BingAsyncRequest::cancel()
{
    if (connection_)
        connection_->cancel();
    finish();
}

void BingAsyncRequest::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse&)
{
    // A new response discards any body gathered so far.
    responseData_.clear();
}

void BingAsyncRequest::connectionDidReceiveData(platform::URLConnection& connection, std::string_view data)
{
    // Example: with 4,194,300 bytes held, a further 10 bytes pass the limit of 4,194,304, so the
    // connection is cancelled.
    if (responseData_.size() + data.size() > maximumAnswerBytes) {
        connection.cancel();
        fail({ platform::URLError::badServerResponse, "The search service's answer is too large." });
        return;
    }
    responseData_.append(data);
}

void BingAsyncRequest::connectionDidFinishLoading(platform::URLConnection&)
{
    BingXMLDelegate reader;
    std::optional<platform::XMLParserError> parseError;
    bool wellFormed = platform::XMLParser::parse(responseData_, reader, &parseError);
    auto delegate = delegate_;
    // The copies are taken first because finish clears the delegate and drops self_, which could
    // destroy this object mid-call; keep holds it until return.
    auto keep = self_;
    finish();
    if (!delegate)
        return;
    // A body cut short or broken is an error even when a response had begun: half a page
    // shown as the answer would be a failure passed off as success.
    if (wellFormed) {
        delegate->receiveBingResponse(reader.response(), nullptr);
        return;
    }
    // When the parser gives no detail, the error has code 0 and an empty description.
    BingError error { parseError ? parseError->code : 0, parseError ? parseError->description : "" };
    delegate->receiveBingResponse(nullptr, &error);
}

void BingAsyncRequest::connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error)
{
    fail({ error.code, error.description });
}

void BingAsyncRequest::fail(const BingError& error)
{
    auto delegate = delegate_;
    auto keep = self_;
    finish();
    if (delegate)
        delegate->receiveBingResponse(nullptr, &error);
}

void BingAsyncRequest::finish()
{
    delegate_.reset();
    responseData_.clear();
    connection_.reset();
    // self_ is dropped last; the callers that still need this object hold their own reference.
    self_.reset();
}
