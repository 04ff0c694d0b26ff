#pragma once

#include "Platform/Foundation/HTTPAuthentication.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Digest (RFC 7616) with MD5 or SHA-256, their "-sess" forms, qop "auth" (or none, for servers of
// the older RFC 2069) and hashed user names. Each request counts its nonce use in nc and brings a
// fresh client nonce; a challenge marked stale takes the new nonce and keeps the credentials.
class HTTPDigestAuthentication : public HTTPAuthentication {
public:
    enum class Algorithm { MD5, SHA256 };
    struct Challenge {
        std::string realm;
        std::string nonce;
        std::optional<std::string> opaque;
        Algorithm algorithm = Algorithm::MD5;
        bool session = false;
        bool qopAuth = false;
        bool userhash = false;
    };

    // Null when the challenge names an algorithm or qop not spoken here, or has no nonce.
    static std::optional<Challenge> readChallenge(const HTTPAuthenticationChallenge& challenge);
    HTTPDigestAuthentication(Target target, Challenge challenge);

    std::string method() const override { return "Digest"; }

    // The field value for one request; `nonceCount` and `clientNonce` are given so that the
    // computation can be checked against published examples.
    static std::string authorization(const Challenge& challenge, const HTTPCredentials& credentials,
        std::string_view method, std::string_view uri, unsigned nonceCount, std::string_view clientNonce);

private:
    Refusal takeChallenge(const HTTPAuthenticationChallenge& challenge) override;
    std::string authorization(const HTTPCredentials& credentials, const HTTPRequestMessage& message) override;

    Challenge challenge_;
    unsigned nonceCount_ = 0;
};

}
