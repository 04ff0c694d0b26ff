/*
 * Carries one URL request to its delegate on a loading thread. It builds the HTTP message, sends
 * it through the shared connection pool, and loops for as long as the answer calls for another
 * try: either an authentication challenge it can answer or a redirect it follows. Every outcome
 * reaches the delegate through URLConnection::deliver, while this thread keeps reading. Server and
 * proxy credentials live in two Side records: answerChallenge fills them, and message and
 * connectionOptions apply them. A retry is taken only when the request body can be rewound.
 */
#include "Platform/Foundation/URLLoader.h"

#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPConnectionPool.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/HTTPProxySettings.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform {

using httptext::equalsIgnoringCase;

namespace {

// The 17th redirect is the first one refused, failing the load with httpTooManyRedirects.
constexpr int maxRedirects = 16;
// Credentials go out at most this often on one challenge object (NTLM's two legs, a stale nonce).
constexpr int maxApplications = 2;
// An answer nobody reads is drained to keep its connection only up to this size.
constexpr std::size_t maxDiscardedBody = 1 << 20;
// Passed to the pool with every connection handed back after a complete response.
constexpr double keepAliveSeconds = 15;

// A body's progress on its way to the requester's thread. Reports coalesce: while one waits to be
// delivered, further writes only move the total it will give, so that a large body or a
// resumable upload's hundreds of pieces do not wake that thread for every 64 KB sent.
struct SendProgress {
    // The latest running total from the sending thread; only the newest value matters.
    std::atomic<std::uint64_t> written = 0;
    // Set when a delivery is queued and cleared by that delivery, so at most one waits at a time.
    std::atomic<bool> posted = false;
    // Read and written on the requester's thread only.
    std::uint64_t reported = 0;
};

// Only these statuses are followed; 300, 304 and 305 are delivered like any other answer.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}

// connectTimeout applies to the first connection only, because connectionOptions swaps in the
// request's timeout after it. original_ keeps the first URL so that credentials can be withheld
// once a redirect leaves its origin.
URLLoader::URLLoader(URLConnection& connection, URLRequest request, std::shared_ptr<HTTPCancellation> cancellation,
    double connectTimeout)
    : connection_(connection)
    , request_(std::move(request))
    , cancellation_(std::move(cancellation))
    , connectTimeout_(connectTimeout)
    , original_(request_.url)
{
}

// Each pass sends the current request once. A challenge answered with credentials, or a redirect,
// goes round again; every other result ends the load.
void URLLoader::run()
{
    while (!cancelled()) {
        // Looked up again each pass because a redirect can change the origin.
        proxy_ = HTTPProxySettings::fromEnvironment().proxyFor(request_.url.origin());
        std::optional<std::pair<int, HTTPConnectionOptions::HeaderFields>> tunnelRefusal;
        auto options = connectionOptions();
        // A refused CONNECT is reported only through this callback; it is the only way a 407
        // arrives without a connection.
        options.tunnelRefused = [&](int status, const auto& fields) { tunnelRefusal.emplace(status, fields); };
        auto message = this->message();
        // A message that cannot be built, for example because credentials fail to apply, is
        // reported as a bad URL.
        if (!message)
            return fail(URLError::withCode(URLError::badURL));
        HTTPResponseParser parser;
        std::error_code error;
        auto connection = HTTPConnectionPool::shared().sendRequest(
            request_.url.origin(), options, *message, parser, error);
        // Once the load is cancelled nothing more is delivered, not even a failure.
        if (cancelled())
            return;
        if (!connection) {
            // Without a connection, only a proxy's 407 on the tunnel is worth answering; any other
            // refusal or transport error fails the load.
            if (!tunnelRefusal || tunnelRefusal->first != 407)
                return fail(URLError::fromErrorCode(error));
            URLResponse refusal { request_.url, 407, tunnelRefusal->second, std::nullopt };
            auto next = answerChallenge(proxySide_, true, 407, refusal);
            if (next == Next::Retry && rewindBody())
                continue;
            // There is no connection to read a 407 body from, so it cannot be delivered as a
            // response and ends as cancelled authentication.
            if (next != Next::Stop)
                fail(URLError::withCode(URLError::userCancelledAuthentication));
            return;
        }

        // Set once any response head arrives, even one that is then retried.
        answered_ = true;
        URLResponse response { request_.url, parser.statusCode(), parser.headerFields(), parser.contentLength() };
        // Cookies are stored before challenge or redirect handling, so the next pass's message
        // already carries them.
        if (request_.shouldHandleCookies)
            HTTPCookieStorage::shared().setCookiesFromResponse(response.headerFields, request_.url);
        auto next = Next::Deliver;
        // A 407 without a configured proxy is not a challenge this loader can answer, so it is
        // delivered as is.
        if (response.statusCode == 401 || (response.statusCode == 407 && proxy_)) {
            bool proxy = response.statusCode == 407;
            next = answerChallenge(proxy ? proxySide_ : server_, proxy, response.statusCode, response);
        } else {
            // An answer that is not a challenge means the credentials last sent were accepted, so
            // any asked to persist are stored now.
            rememberAcceptedCredentials(server_);
            rememberAcceptedCredentials(proxySide_);
            if (isRedirect(response.statusCode))
                next = followRedirect(response);
        }
        if (next == Next::Stop)
            return;
        // The old answer's body is read off first, so that its connection can go back to the pool.
        if (next == Next::Retry && rewindBody()) {
            discardBody(std::move(connection), parser);
            continue;
        }
        connection_.deliver([response](URLConnection& connection, URLConnectionDelegate& delegate) {
            delegate.connectionDidReceiveResponse(connection, response);
        });
        return deliverBody(std::move(connection), parser);
    }
}

bool URLLoader::cancelled() const
{
    return cancellation_->isCancelled();
}

HTTPConnectionOptions URLLoader::connectionOptions()
{
    HTTPConnectionOptions options;
    // std::exchange gives the first call the constructor's connect timeout and every later call
    // the request's timeoutInterval.
    options.connectTimeout = std::exchange(connectTimeout_, request_.timeoutInterval);
    options.ioTimeout = request_.timeoutInterval;
    options.extraTrustedCAFile = URLConnection::extraTrustedCertificateAuthority();
    options.proxy = proxy_;
    options.cancellation = cancellation_;
    // A tunnel's CONNECT carries the proxy's credentials; the requests inside it do not.
    if (proxy_ && request_.url.scheme() == "https" && proxySide_.authentication && proxySide_.credentials) {
        HTTPRequestMessage connect("CONNECT", request_.url.hostField());
        if (proxySide_.authentication->applyCredentials(*proxySide_.credentials, connect)) {
            options.proxyAuthorization = connect.headerField("Proxy-Authorization").value_or("");
            ++proxySide_.applications;
        }
    }
    std::uint64_t expected = request_.bodySource ? request_.bodySourceLength : request_.body.size();
    auto progress = std::make_shared<SendProgress>();
    // Runs on the sending thread for each write, with the total written so far.
    options.bodyBytesWritten = [this, expected, progress](std::uint64_t total) {
        progress->written.store(total);
        // When a delivery is already pending, storing the total is enough, because that delivery
        // reads it.
        if (progress->posted.exchange(true))
            return;
        connection_.deliver([=](URLConnection& connection, URLConnectionDelegate& delegate) {
            // Cleared before reading, so a write that lands afterwards queues a delivery of its
            // own.
            progress->posted.store(false);
            const auto now = progress->written.load();
            if (now == progress->reported)
                return;
            // A request sent again on a fresh connection counts its body from the start.
            const auto written = now > progress->reported ? now - progress->reported : now;
            progress->reported = now;
            delegate.connectionDidSendBodyData(connection, written, now, expected);
        });
    };
    return options;
}

std::optional<HTTPRequestMessage> URLLoader::message()
{
    HTTPRequestMessage message(request_.method, request_.url.requestTarget());
    message.setHeaderField("Host", request_.url.hostField());
    for (const auto& [name, value] : request_.headerFields) {
        // A caller's own Authorization header is dropped after a redirect away from the first
        // origin or down to http.
        if (!mayCarryCredentials() && equalsIgnoringCase(name, "Authorization"))
            continue;
        message.setHeaderField(name, value);
    }
    if (request_.shouldHandleCookies) {
        if (auto cookies = HTTPCookieStorage::shared().cookieHeaderForURL(request_.url))
            message.setHeaderField("Cookie", *cookies);
    }
    if (request_.bodySource) {
        message.setBodySource(request_.bodySource);
        message.setHeaderField("Content-Length", std::to_string(request_.bodySourceLength));
    } else if (!request_.body.empty() || request_.method == "POST" || request_.method == "PUT") {
        message.setBody(request_.body);
        message.setHeaderField("Content-Length", std::to_string(request_.body.size()));
    }
    if (server_.authentication && server_.credentials) {
        // Credentials that fail to apply sink the whole message, which run reports as badURL.
        if (!server_.authentication->applyCredentials(*server_.credentials, message))
            return std::nullopt;
        ++server_.applications;
    }
    // Over plain http the proxy reads each request, so its credentials go on the request itself.
    if (proxy_ && request_.url.scheme() == "http" && proxySide_.authentication && proxySide_.credentials) {
        if (!proxySide_.authentication->applyCredentials(*proxySide_.credentials, message))
            return std::nullopt;
        ++proxySide_.applications;
    }
    if (!message.serializedHead())
        return std::nullopt;
    return message;
}

// Stays false after any step from https to http, even if a later redirect returns to the first
// origin.
bool URLLoader::mayCarryCredentials() const
{
    return !downgraded_ && request_.url.origin() == original_.origin();
}

// Returns Retry to send again with credentials, Deliver to hand the challenge response over
// unchanged, or Stop when the delegate cancelled or no answer came.
URLLoader::Next URLLoader::answerChallenge(Side& side, bool proxy, int status, const URLResponse& response)
{
    if (side.authentication) {
        side.authentication->takeResponse(status, response.headerFields);
        // An existing scheme sees the new challenge first. It is retried while it stays valid,
        // holds credentials, and has applied them fewer than maxApplications times.
        if (side.authentication->isValid() && side.credentials && side.applications < maxApplications)
            return Next::Retry;
        // Otherwise the scheme is dropped, but the failure count carries into the fresh Side, so
        // the delegate sees previousFailureCount rise.
        int failures = side.failures + 1;
        side = Side {};
        side.failures = failures;
    }
    // After a step down to plain http no server gets credentials again.
    if (!proxy && downgraded_)
        return Next::Deliver;
    side.authentication = HTTPAuthentication::createFromResponse(status, response.headerFields);
    if (!side.authentication)
        return Next::Deliver;
    if (proxy)
        side.space = { proxy_->host, proxy_->port, proxy_->scheme, side.authentication->realm(), true };
    else
        side.space = { request_.url.host(), request_.url.effectivePort(), request_.url.scheme(),
            side.authentication->realm(), false };

    auto proposed = HTTPCredentialStorage::shared().defaultCredential(side.space);
    // Credentials in the URL replace stored ones only on the first try, and only while still at
    // the original origin.
    if (!proxy && side.failures == 0 && request_.url.hasUserInfo() && mayCarryCredentials())
        proposed = HTTPCredentials { request_.url.user(), request_.url.password(), {} };
    // Blocks this thread until the delegate answers; an empty result means the load was cancelled.
    auto reply = ask(URLAuthenticationChallenge(side.space, side.failures, proposed, response));
    if (!reply)
        return Next::Stop;
    switch (reply->answer) {
    case URLAuthenticationChallenge::Answer::UseCredential:
        side.credentials = reply->credentials;
        side.persistence = reply->persistence;
        side.applications = 0;
        return Next::Retry;
    case URLAuthenticationChallenge::Answer::ContinueWithoutCredential:
        side.authentication.reset();
        return Next::Deliver;
    case URLAuthenticationChallenge::Answer::Cancel:
        connection_.cancel();
        return Next::Stop;
    }
    return Next::Stop;
}

// Blocks the loading thread until the challenge is answered on the requester's side, the load is
// cancelled, or the starting thread's events have ended.
std::optional<URLAuthenticationChallenge::Reply> URLLoader::ask(const URLAuthenticationChallenge& challenge)
{
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
    };
    // Shared with whoever may still answer after this loader is gone.
    auto waiter = std::make_shared<Waiter>();
    // Cancellation and the challenge's answer both wake the wait through this.
    auto wake = [waiter] {
        std::lock_guard lock(waiter->mutex);
        waiter->changed.notify_all();
    };
    // Copies of this challenge are handed on below, and their answer is read back through
    // shared.reply().
    auto shared = challenge;
    shared.setAnswered(wake);
    auto cancelId = cancellation_->attach(wake);
    connection_.deliver(
        [shared](URLConnection& connection, URLConnectionDelegate& delegate) {
            auto handed = shared;
            delegate.connectionDidReceiveAuthenticationChallenge(connection, handed);
        },
        URLConnection::Ending::No,
        [shared] {
            // The fallback answers without credentials, so the wait below still gets a reply.
            auto unanswered = shared;
            unanswered.continueWithoutCredential();
        });
    {
        std::unique_lock lock(waiter->mutex);
        // The loop checks now and then whether the starting thread is gone (its events with it).
        while (!shared.reply() && !cancelled() && !connection_.origin_->hasEnded())
            waiter->changed.wait_for(lock, std::chrono::seconds(1));
    }
    cancellation_->detach(cancelId);
    // A cancel wins even over an answer that arrived, and leads run to Stop.
    if (cancelled())
        return std::nullopt;
    return shared.reply();
}

URLLoader::Next URLLoader::followRedirect(const URLResponse& response)
{
    auto location = response.headerField("Location");
    auto next = location ? request_.url.resolve(*location) : std::nullopt;
    // A redirect without a Location that resolves is delivered as the response itself.
    if (!next)
        return Next::Deliver;
    if (++redirects_ > maxRedirects) {
        fail(URLError::withCode(URLError::httpTooManyRedirects));
        return Next::Stop;
    }
    if (request_.url.scheme() == "https" && next->scheme() == "http")
        downgraded_ = true;
    int status = response.statusCode;
    // A POST answered 301 or 302 becomes a GET without a body, and so does every method but HEAD
    // under 303. A PUT under 302, or anything under 307 or 308, keeps its method and body.
    bool becomesGet = (status == 303 && request_.method != "HEAD")
        || ((status == 301 || status == 302) && request_.method == "POST");
    if (becomesGet) {
        request_.method = "GET";
        request_.body.clear();
        request_.bodySource.reset();
        request_.bodySourceLength = 0;
        std::erase_if(request_.headerFields, [](const auto& field) {
            return equalsIgnoringCase(field.first, "Content-Type") || equalsIgnoringCase(field.first, "Content-Length");
        });
    }
    // Credentials given for one origin stay with it.
    if (!(next->origin() == request_.url.origin()))
        server_ = Side {};
    request_.url = *next;
    // The delegate is shown only the new URL and method, not headers or body.
    URLRequest announced(request_.url);
    announced.method = request_.method;
    connection_.deliver([announced, response](URLConnection& connection, URLConnectionDelegate& delegate) {
        delegate.connectionWillSendRequestRedirectResponse(connection, announced, response);
    });
    return Next::Retry;
}

void URLLoader::rememberAcceptedCredentials(Side& side)
{
    if (!side.credentials || !side.persistence)
        return;
    // A store that cannot write keeps the previous file; the request itself succeeded regardless.
    (void)HTTPCredentialStorage::shared().setDefaultCredential(*side.credentials, side.space, *side.persistence);
    // Cleared so that the same credentials are stored only once per acceptance.
    side.persistence.reset();
}

bool URLLoader::rewindBody()
{
    // An in-memory body can always be sent again; a streamed one only if its source can start
    // over.
    return !request_.bodySource || request_.bodySource->rewind();
}

// Only a response read to completion returns its connection to the pool; on any other exit the
// connection is dropped here.
void URLLoader::discardBody(std::unique_ptr<HTTPClientConnection> connection, HTTPResponseParser& parser)
{
    std::size_t discarded = 0;
    std::error_code error;
    for (;;) {
        auto result = connection->readResponse(parser, error);
        if (result == HTTPResponseParser::Result::Complete)
            return HTTPConnectionPool::shared().giveBack(std::move(connection), keepAliveSeconds);
        if (result != HTTPResponseParser::Result::BodyPiece || error)
            return;
        discarded += parser.bodyPiece().size();
        // For example, a 2 MB error page stops at the first piece past 1 MiB, and its connection
        // is not reused.
        if (discarded > maxDiscardedBody)
            return;
    }
}

void URLLoader::deliverBody(std::unique_ptr<HTTPClientConnection> connection, HTTPResponseParser& parser)
{
    std::error_code error;
    for (;;) {
        // A false answer ends reading with no further callback.
        if (!connection_.waitForDelegate())
            return;
        auto result = connection->readResponse(parser, error);
        if (cancelled())
            return;
        if (result == HTTPResponseParser::Result::BodyPiece) {
            connection_.deliverData(std::string(parser.bodyPiece()));
            continue;
        }
        // A read that stops early without an error code is reported as a bad server response.
        if (result != HTTPResponseParser::Result::Complete || error)
            return fail(URLError::fromErrorCode(error ? error : std::make_error_code(std::errc::bad_message)));
        // The connection goes back to the pool before the finish is delivered.
        HTTPConnectionPool::shared().giveBack(std::move(connection), keepAliveSeconds);
        connection_.deliver([](URLConnection& connection,
                                URLConnectionDelegate& delegate) { delegate.connectionDidFinishLoading(connection); },
            URLConnection::Ending::Yes);
        return;
    }
}

void URLLoader::fail(const URLError& error)
{
    // Ending::Yes marks this as the connection's last callback.
    connection_.deliver(
        [error](URLConnection& connection, URLConnectionDelegate& delegate) {
            delegate.connectionDidFailWithError(connection, error);
        },
        URLConnection::Ending::Yes);
}

}
