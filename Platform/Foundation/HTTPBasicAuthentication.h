#pragma once

#include "Platform/Foundation/HTTPAuthentication.h"

namespace platform {

// Basic (RFC 7617): the user name and password in base64, the same on every request. A second
// challenge after sending them means they were turned down.
class HTTPBasicAuthentication : public HTTPAuthentication {
public:
    HTTPBasicAuthentication(Target target, const HTTPAuthenticationChallenge& challenge);

    std::string method() const override { return "Basic"; }
    static std::string authorization(const HTTPCredentials& credentials);

private:
    Refusal takeChallenge(const HTTPAuthenticationChallenge& challenge) override;
    std::string authorization(const HTTPCredentials& credentials, const HTTPRequestMessage& message) override;
};

}
