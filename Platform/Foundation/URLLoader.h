#pragma once

#include "Platform/Foundation/HTTPCredentialStorage.h"
#include "Platform/Foundation/HTTPCredentials.h"
#include "Platform/Foundation/URLAuthenticationChallenge.h"
#include "Platform/Foundation/URLRequest.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

class HTTPAuthentication;
class HTTPCancellation;
class HTTPClientConnection;
class HTTPRequestMessage;
class HTTPResponseParser;
class URLConnection;
struct HTTPConnectionOptions;
struct HTTPOrigin;
struct URLError;

// The blocking half of a URL connection, run on its own thread: sends the request, follows
// redirects, answers challenges with what the delegate says, keeps cookies, and hands every event
// to the connection for delivery.
class URLLoader {
public:
    // `connectTimeout` bounds the first connect: what the wait for a thread left of the request's time-out.
    URLLoader(URLConnection& connection, URLRequest request, std::shared_ptr<HTTPCancellation> cancellation,
        double connectTimeout);
    void run();
    // Whether a server gave an answer (any status) to one of the run's requests.
    bool answered() const { return answered_; }

private:
    // The state of answering one side's challenges (the server's or the proxy's).
    struct Side {
        std::shared_ptr<HTTPAuthentication> authentication;
        std::optional<HTTPCredentials> credentials;
        std::optional<HTTPCredentialStorage::Persistence> persistence;
        HTTPProtectionSpace space;
        int failures = 0;
        int applications = 0;
    };
    enum class Next { Retry, Deliver, Stop };

    bool cancelled() const;
    HTTPConnectionOptions connectionOptions();
    std::optional<HTTPRequestMessage> message();
    bool mayCarryCredentials() const;
    // A 401 or 407: Retry with credentials, Deliver the answer as it is, or Stop (cancelled).
    Next answerChallenge(Side& side, bool proxy, int status, const URLResponse& response);
    std::optional<URLAuthenticationChallenge::Reply> ask(const URLAuthenticationChallenge& challenge);
    // A redirect to follow: Retry at the new address, or Deliver when it cannot be followed.
    Next followRedirect(const URLResponse& response);
    void rememberAcceptedCredentials(Side& side);
    bool rewindBody();
    // Reads the rest of a body nobody will see, so that its connection can be used again.
    void discardBody(std::unique_ptr<HTTPClientConnection> connection, HTTPResponseParser& parser);
    void deliverBody(std::unique_ptr<HTTPClientConnection> connection, HTTPResponseParser& parser);
    void fail(const URLError& error);

    URLConnection& connection_;
    URLRequest request_;
    std::shared_ptr<HTTPCancellation> cancellation_;
    // The next connect's; after the first, the request's own.
    double connectTimeout_;
    URL original_;
    std::optional<HTTPOrigin> proxy_;
    bool downgraded_ = false;
    int redirects_ = 0;
    bool answered_ = false;
    Side server_;
    Side proxySide_;
};

}
