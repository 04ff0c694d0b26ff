/*
 * Builds Digest Authorization values from a server challenge. readChallenge checks the challenge's
 * parameters and keeps them as a Challenge. The instance holds that with a nonce counter, and each
 * request's value comes from the static authorization with the counter incremented and sixteen
 * random bytes in hex as the client nonce. A later challenge is taken only when marked stale,
 * which swaps in the new nonce and restarts the count.
 */
#include "Platform/Foundation/HTTPDigestAuthentication.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/SecureRandom.h"

#include <cstdio>

namespace platform {

namespace {

// Every intermediate hash is the hex text of the digest, and the next hash is taken over that
// text.
std::string hashed(HTTPDigestAuthentication::Algorithm algorithm, std::string_view text)
{
    return Digest::hex(
        algorithm == HTTPDigestAuthentication::Algorithm::SHA256 ? Digest::sha256(text) : Digest::md5(text));
}

// For "auth-int, auth" the first item trims to auth-int and the second to auth, so it returns
// true; a list of only auth-int gives false.
bool offersAuth(std::string_view qop)
{
    while (!qop.empty()) {
        auto comma = qop.find(',');
        if (httptext::trimmed(qop.substr(0, comma)) == "auth")
            return true;
        qop = comma == std::string_view::npos ? std::string_view() : qop.substr(comma + 1);
    }
    return false;
}

// A quoted-string's content: backslash before the quote and the backslash.
std::string quoted(std::string_view text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

}

std::optional<HTTPDigestAuthentication::Challenge> HTTPDigestAuthentication::readChallenge(
    const HTTPAuthenticationChallenge& challenge)
{
    Challenge read;
    auto nonce = challenge.parameter("nonce");
    // An absent or empty nonce refuses the challenge, since every response hash includes it.
    if (!nonce || nonce->empty())
        return std::nullopt;
    read.nonce = *nonce;
    read.realm = challenge.parameter("realm").value_or("");
    read.opaque = challenge.parameter("opaque");
    // A missing algorithm means MD5; the name is compared lowercased, so "SHA-256-sess" sets
    // session and, with its five-character suffix cut, reads as sha-256.
    auto algorithm = httptext::lowercased(challenge.parameter("algorithm").value_or("MD5"));
    read.session = algorithm.ends_with("-sess");
    if (read.session)
        algorithm.resize(algorithm.size() - 5);
    if (algorithm == "sha-256")
        read.algorithm = Algorithm::SHA256;
    else if (algorithm != "md5")
        return std::nullopt;
    // No qop parameter leaves qopAuth false, and the response then uses the form without nc and
    // cnonce.
    if (auto qop = challenge.parameter("qop")) {
        // Only "auth-int" on offer: its body hash is not spoken here.
        if (!offersAuth(*qop))
            return std::nullopt;
        read.qopAuth = true;
    }
    // Only the text true, in any case, turns on hashed user names.
    read.userhash = httptext::equalsIgnoringCase(challenge.parameter("userhash").value_or(""), "true");
    return read;
}

HTTPDigestAuthentication::HTTPDigestAuthentication(Target target, Challenge challenge)
    : HTTPAuthentication(target, challenge.realm)
    , challenge_(std::move(challenge))
{
}

std::string HTTPDigestAuthentication::authorization(const Challenge& challenge, const HTTPCredentials& credentials,
    std::string_view method, std::string_view uri, unsigned nonceCount, std::string_view clientNonce)
{
    auto algorithm = challenge.algorithm;
    // HA1 hashes user:realm:password; the -sess forms hash it again with the server and client
    // nonces, so it changes with each client nonce.
    std::string a1 = credentials.user + ":" + challenge.realm + ":" + credentials.password;
    std::string ha1 = hashed(algorithm, a1);
    if (challenge.session)
        ha1 = hashed(algorithm, ha1 + ":" + challenge.nonce + ":" + std::string(clientNonce));
    std::string ha2 = hashed(algorithm, std::string(method) + ":" + std::string(uri));
    char count[9];
    // Eight lowercase hex digits: a count of 1 gives 00000001, 255 gives 000000ff; the nine-byte
    // buffer holds them and the terminator.
    std::snprintf(count, sizeof count, "%08x", nonceCount);
    std::string response = challenge.qopAuth
        ? hashed(algorithm, ha1 + ":" + challenge.nonce + ":" + count + ":" + std::string(clientNonce) + ":auth:" + ha2)
        : hashed(algorithm, ha1 + ":" + challenge.nonce + ":" + ha2);

    // With userhash the name sent is the hash of user:realm, and userhash=true is added below so
    // the server knows to compare hashes.
    std::string user = challenge.userhash ? hashed(algorithm, credentials.user + ":" + challenge.realm)
                                          : credentials.user;
    std::string value = "Digest username=" + quoted(user) + ", realm=" + quoted(challenge.realm)
        + ", uri=" + quoted(uri) + ", algorithm=" + (algorithm == Algorithm::SHA256 ? "SHA-256" : "MD5")
        + (challenge.session ? "-sess" : "") + ", nonce=" + quoted(challenge.nonce);
    if (challenge.qopAuth)
        value += ", nc=" + std::string(count) + ", cnonce=" + quoted(clientNonce) + ", qop=auth";
    value += ", response=" + quoted(response);
    if (challenge.opaque)
        value += ", opaque=" + quoted(*challenge.opaque);
    if (challenge.userhash)
        value += ", userhash=true";
    return value;
}

HTTPAuthentication::Refusal HTTPDigestAuthentication::takeChallenge(const HTTPAuthenticationChallenge& challenge)
{
    auto read = readChallenge(challenge);
    if (!read)
        return Refusal::Other;
    // Stale: the credentials were right, only the nonce had run out.
    if (!httptext::equalsIgnoringCase(challenge.parameter("stale").value_or(""), "true"))
        return Refusal::BadCredentials;
    challenge_ = std::move(*read);
    // The count restarts with the new nonce, so the next request sends nc=00000001.
    nonceCount_ = 0;
    setRealm(challenge_.realm);
    return Refusal::None;
}

std::string HTTPDigestAuthentication::authorization(
    const HTTPCredentials& credentials, const HTTPRequestMessage& message)
{
    // Pre-increment makes the first request after a challenge count 1; the client nonce is fresh
    // for each request.
    return authorization(challenge_, credentials, message.method(), message.target(), ++nonceCount_,
        Digest::hex(SecureRandom::bytes(16)));
}

}
