#pragma once

#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/NTLMMessages.h"

#include <optional>

namespace platform {

// NTLM over HTTP: the first credentials send a negotiate message, the server's second challenge
// carries its challenge message, and the next credentials answer it with NTLMv2. A bare challenge
// after the answer means the credentials were turned down. It needs the same connection for
// all three legs, which keep-alive gives.
class HTTPNTLMAuthentication : public HTTPAuthentication {
public:
    explicit HTTPNTLMAuthentication(Target target);

    std::string method() const override { return "NTLM"; }
    bool requiresAccountDomain() const override { return true; }

private:
    Refusal takeChallenge(const HTTPAuthenticationChallenge& challenge) override;
    std::string authorization(const HTTPCredentials& credentials, const HTTPRequestMessage& message) override;

    std::optional<NTLMMessages::Challenge> serverChallenge_;
};

}
