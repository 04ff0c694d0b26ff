/*
 * Wraps one platform URL connection per Twitter request and passes its events to the engine, which
 * is held weakly, along with the wrapper itself so the engine can read its identifier, types and
 * gathered body. The factory makes the wrapper, then the platform connection with the wrapper as
 * its delegate, then starts it. Cancelling or destroying the wrapper cancels the platform
 * connection.
 */
#include "ZWTwitterHTTPURLConnection.h"

#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URLAuthenticationChallenge.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"

std::shared_ptr<ZWTwitterHTTPURLConnection> ZWTwitterHTTPURLConnection::initWithRequestDelegateRequestTypeResponseType(
    platform::URLRequest request, std::weak_ptr<ZWTwitterConnectionDelegate> delegate, int requestType,
    int responseType)
{
    std::shared_ptr<ZWTwitterHTTPURLConnection> made(
        new ZWTwitterHTTPURLConnection(request.url, std::move(delegate), requestType, responseType));
    // The platform connection is made only once the shared pointer exists, because this object is
    // handed to it as its delegate.
    made->connection_ = platform::URLConnection::create(std::move(request), made);
    // If the platform refuses the request, the wrapper is dropped without starting, and its
    // destructor finds no connection to cancel.
    if (!made->connection_)
        return nullptr;
    made->connection_->start();
    return made;
}

// Each connection gets a fresh UUID as its identifier.
ZWTwitterHTTPURLConnection::ZWTwitterHTTPURLConnection(
    platform::URL url, std::weak_ptr<ZWTwitterConnectionDelegate> delegate, int requestType, int responseType)
    : requestType_(requestType)
    , responseType_(responseType)
    , identifier_(platform::SecureRandom::uuidString())
    , URL_(std::move(url))
    , delegate_(std::move(delegate))
{
}

ZWTwitterHTTPURLConnection::~ZWTwitterHTTPURLConnection()
{
    // When the last reference goes, loading stops, so forgetting a connection also ends it.
    if (connection_)
        connection_->cancel();
}

void ZWTwitterHTTPURLConnection::cancel()
{
    if (connection_)
        connection_->cancel();
}

std::string ZWTwitterHTTPURLConnection::description() const
{
    return "<ZWTwitterHTTPURLConnection " + URL_.string() + "> (requestType = " + std::to_string(requestType_)
        + ", identifier = " + identifier_ + ")";
}

// Each event keeps this connection alive while the engine handles it, since the engine may forget
// the connection in the middle.
void ZWTwitterHTTPURLConnection::connectionDidReceiveResponse(
    platform::URLConnection&, const platform::URLResponse& response)
{
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->connectionDidReceiveResponse(*this, response);
}

void ZWTwitterHTTPURLConnection::connectionDidReceiveData(platform::URLConnection&, std::string_view data)
{
    auto self = shared_from_this();
    auto delegate = delegate_.lock();
    // data_ grows only when the delegate calls appendData, so this counts what was kept plus the
    // new chunk. With 8,388,000 bytes kept and a 1,000-byte chunk, the total of 8,389,000 passes
    // 8,388,608, so the connection is cancelled and failed instead.
    if (data_.size() + data.size() > maxAnswerBytes) {
        cancel();
        if (delegate) {
            delegate->connectionDidFailWithError(
                *this, platform::URLError::withCode(platform::URLError::dataLengthExceedsMaximum));
        }
        return;
    }
    if (delegate)
        delegate->connectionDidReceiveData(*this, data);
}

void ZWTwitterHTTPURLConnection::connectionDidReceiveAuthenticationChallenge(
    platform::URLConnection&, platform::URLAuthenticationChallenge& challenge)
{
    auto self = shared_from_this();
    // If the engine is gone, the challenge is still answered, and loading goes on without
    // credentials.
    if (auto delegate = delegate_.lock())
        delegate->connectionDidReceiveAuthenticationChallenge(*this, challenge);
    else
        challenge.continueWithoutCredential();
}

void ZWTwitterHTTPURLConnection::connectionDidFinishLoading(platform::URLConnection&)
{
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->connectionDidFinishLoading(*this);
}

void ZWTwitterHTTPURLConnection::connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error)
{
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->connectionDidFailWithError(*this, error);
}
