/*
 * Chooses an authentication scheme from a 401 or 407 response and drives the exchange that
 * follows. createFromResponse collects the matching challenge fields, parses them and builds the
 * strongest subclass it can. applyCredentials asks that subclass for a header value and marks
 * credentials as sent. takeResponse reads the next challenge for the same scheme only after such a
 * send, and lets the subclass decide whether the exchange can go on.
 */
#include "Platform/Foundation/HTTPAuthentication.h"

#include "Platform/Foundation/HTTPBasicAuthentication.h"
#include "Platform/Foundation/HTTPDigestAuthentication.h"
#include "Platform/Foundation/HTTPNTLMAuthentication.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPText.h"

#include <algorithm>

namespace platform {

namespace {

std::optional<HTTPAuthentication::Target> targetFor(int statusCode)
{
    if (statusCode == 401)
        return HTTPAuthentication::Target::Server;
    if (statusCode == 407)
        return HTTPAuthentication::Target::Proxy;
    return std::nullopt;
}

std::vector<HTTPAuthenticationChallenge> challengesOf(
    HTTPAuthentication::Target target, const HTTPAuthentication::HeaderFields& headerFields)
{
    // Every field with this name is collected, compared without case, so challenges spread over
    // several fields are all seen.
    auto name = target == HTTPAuthentication::Target::Server ? "WWW-Authenticate" : "Proxy-Authenticate";
    std::vector<std::string> values;
    for (const auto& [field, value] : headerFields) {
        if (httptext::equalsIgnoringCase(field, name))
            values.push_back(value);
    }
    return HTTPAuthenticationChallenge::parse(values);
}

const HTTPAuthenticationChallenge* findScheme(
    const std::vector<HTTPAuthenticationChallenge>& challenges, std::string_view scheme)
{
    auto found = std::find_if(challenges.begin(), challenges.end(),
        [&](const auto& challenge) { return httptext::equalsIgnoringCase(challenge.scheme, scheme); });
    return found == challenges.end() ? nullptr : &*found;
}

bool hasLineBreak(std::string_view text)
{
    // The three-byte view includes the NUL byte, which a plain literal would treat as its end.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}

std::shared_ptr<HTTPAuthentication> HTTPAuthentication::createFromResponse(
    int statusCode, const HeaderFields& headerFields)
{
    auto target = targetFor(statusCode);
    if (!target)
        return nullptr;
    auto challenges = challengesOf(*target, headerFields);
    // Strongest first: Digest with SHA-256, then with MD5, then NTLM, then Basic.
    std::optional<HTTPDigestAuthentication::Challenge> digest;
    for (const auto& challenge : challenges) {
        if (!httptext::equalsIgnoringCase(challenge.scheme, "Digest"))
            continue;
        auto read = HTTPDigestAuthentication::readChallenge(challenge);
        // The greater algorithm value wins and a tie keeps the earlier challenge; a Digest
        // challenge that readChallenge rejects is passed over.
        if (read && (!digest || read->algorithm > digest->algorithm))
            digest = read;
    }
    if (digest)
        return std::make_shared<HTTPDigestAuthentication>(*target, std::move(*digest));
    // NTLM takes nothing from the challenge, so only its presence matters.
    if (findScheme(challenges, "NTLM"))
        return std::make_shared<HTTPNTLMAuthentication>(*target);
    if (auto basic = findScheme(challenges, "Basic"))
        return std::make_shared<HTTPBasicAuthentication>(*target, *basic);
    return nullptr;
}

HTTPAuthentication::HTTPAuthentication(Target target, std::string realm)
    : target_(target)
    , realm_(std::move(realm))
{
}

void HTTPAuthentication::takeResponse(int statusCode, const HeaderFields& headerFields)
{
    // If no credentials have been sent since the last response, a repeated challenge is not taken
    // as a refusal.
    if (!isValid() || !credentialsSent_)
        return;
    // Cleared first, so the next response counts only after another applyCredentials.
    credentialsSent_ = false;
    // A status that is not this object's challenge, including a success, sets Other, so any such
    // answer leaves the object invalid.
    if (targetFor(statusCode) != target_) {
        refusal_ = Refusal::Other;
        return;
    }
    auto challenges = challengesOf(target_, headerFields);
    // Only the challenge for this object's own scheme is passed on; when it is absent, the peer is
    // taken to have dropped the scheme.
    auto challenge = findScheme(challenges, method());
    refusal_ = challenge ? takeChallenge(*challenge) : Refusal::Other;
}

bool HTTPAuthentication::applyCredentials(const HTTPCredentials& credentials, HTTPRequestMessage& message)
{
    // A CR, LF or NUL in any credential would split or cut the header line, so such credentials
    // are refused before any value is built.
    if (!isValid() || hasLineBreak(credentials.user) || hasLineBreak(credentials.password)
        || hasLineBreak(credentials.domain.value_or("")))
        return false;
    auto value = authorization(credentials, message);
    // The value built by the subclass must also be a legal field value.
    if (value.empty() || !httptext::isFieldValue(value))
        return false;
    message.setHeaderField(target_ == Target::Server ? "Authorization" : "Proxy-Authorization", std::move(value));
    credentialsSent_ = true;
    return true;
}

}
