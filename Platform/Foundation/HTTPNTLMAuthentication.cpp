/*
 * Drives the NTLM legs from one piece of state: with no parsed server challenge the value is the
 * negotiate message, with one it is the authenticate answer, each Base64-encoded after the NTLM
 * name.
 */
#include "Platform/Foundation/HTTPNTLMAuthentication.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/SecureRandom.h"

namespace platform {

HTTPNTLMAuthentication::HTTPNTLMAuthentication(Target target)
    : HTTPAuthentication(target, "")
{
}

HTTPAuthentication::Refusal HTTPNTLMAuthentication::takeChallenge(const HTTPAuthenticationChallenge& challenge)
{
    // A challenge with no token is the bare one that follows a refused answer.
    if (challenge.token68.empty())
        return Refusal::BadCredentials;
    auto bytes = Base64::decode(challenge.token68);
    // Bad Base64 and an unparsable message both count as Other.
    auto parsed = bytes ? NTLMMessages::parseChallenge(*bytes) : std::nullopt;
    if (!parsed)
        return Refusal::Other;
    serverChallenge_ = std::move(parsed);
    return Refusal::None;
}

std::string HTTPNTLMAuthentication::authorization(const HTTPCredentials& credentials, const HTTPRequestMessage&)
{
    if (!serverChallenge_)
        return "NTLM " + Base64::encode(NTLMMessages::negotiate());
    auto message = NTLMMessages::authenticate(*serverChallenge_, credentials.user, credentials.password,
        credentials.domain.value_or(""), SecureRandom::bytes(8), NTLMMessages::currentTimestamp());
    // An empty authenticate message gives an empty value rather than the scheme name with nothing
    // after it.
    if (message.empty())
        return {};
    return "NTLM " + Base64::encode(message);
}

}
