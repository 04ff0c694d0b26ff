#pragma once

#include "Platform/Foundation/HTTPAuthenticationChallenge.h"
#include "Platform/Foundation/HTTPCredentials.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class HTTPRequestMessage;

// The state of answering one server's (401) or one proxy's (407) challenge with credentials:
// made from the challenging response, told every later challenge of the same exchange, and asked
// to put credentials on the next message. Basic, Digest (MD5 and SHA-256, qop "auth") and NTLMv2
// are understood; when a response offers several, the strongest wins.
//
// An object stays valid while the peer's answers still let the exchange go on (a Digest nonce
// gone stale, NTLM's second leg); after the peer turned credentials down it is invalid and says
// why. Used by one request at a time.
class HTTPAuthentication {
public:
    enum class Target { Server, Proxy };
    enum class Refusal {
        None,
        BadCredentials, // the peer turned the user name or password down: ask again
        Other, // the peer no longer offers a scheme this object speaks
    };
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    // From a 401 (server) or 407 (proxy) response's header fields; null when it offers nothing
    // understood here.
    static std::shared_ptr<HTTPAuthentication> createFromResponse(int statusCode, const HeaderFields& headerFields);
    virtual ~HTTPAuthentication() = default;

    Target target() const { return target_; }
    // "Basic", "Digest" or "NTLM".
    virtual std::string method() const = 0;
    // Empty when the scheme has none (NTLM).
    const std::string& realm() const { return realm_; }
    virtual bool requiresAccountDomain() const { return false; }
    // Every scheme here needs a user name and password.
    bool requiresUserNameAndPassword() const { return true; }

    // Takes the next response of the same exchange: another 401 or 407 after credentials went out.
    // A response that comes before any credentials went out (or again) changes nothing.
    void takeResponse(int statusCode, const HeaderFields& headerFields);
    bool isValid() const { return refusal_ == Refusal::None; }
    Refusal refusal() const { return refusal_; }

    // Sets "Authorization" (or "Proxy-Authorization") on `message` for its method and target;
    // false when the object is invalid or the credentials cannot be sent (a line break in them).
    [[nodiscard]] bool applyCredentials(const HTTPCredentials& credentials, HTTPRequestMessage& message);

protected:
    HTTPAuthentication(Target target, std::string realm);
    // The challenge for this scheme in a later response, or an empty scheme when it is gone.
    virtual Refusal takeChallenge(const HTTPAuthenticationChallenge& challenge) = 0;
    // The field value, or empty when it cannot be made.
    virtual std::string authorization(const HTTPCredentials& credentials, const HTTPRequestMessage& message) = 0;
    void setRealm(std::string realm) { realm_ = std::move(realm); }

private:
    Target target_;
    std::string realm_;
    Refusal refusal_ = Refusal::None;
    bool credentialsSent_ = false;
};

}
