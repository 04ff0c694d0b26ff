/*
 * Builds Basic authorization values: the scheme name, then base64 of user, colon and password, the
 * same for any request; the realm comes from the challenge or is left empty.
 */
#include "Platform/Foundation/HTTPBasicAuthentication.h"

#include "Platform/Foundation/Base64.h"

namespace platform {

HTTPBasicAuthentication::HTTPBasicAuthentication(Target target, const HTTPAuthenticationChallenge& challenge)
    : HTTPAuthentication(target, challenge.parameter("realm").value_or(""))
{
}

std::string HTTPBasicAuthentication::authorization(const HTTPCredentials& credentials)
{
    return "Basic " + Base64::encode(credentials.user + ":" + credentials.password);
}

HTTPAuthentication::Refusal HTTPBasicAuthentication::takeChallenge(const HTTPAuthenticationChallenge&)
{
    // Basic has no further step, so any new challenge means the credentials were refused.
    return Refusal::BadCredentials;
}

std::string HTTPBasicAuthentication::authorization(const HTTPCredentials& credentials, const HTTPRequestMessage&)
{
    return authorization(credentials);
}

}
