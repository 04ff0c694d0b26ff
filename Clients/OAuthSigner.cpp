/*
 * Builds OAuth 1.0a Authorization header values. authorizationHeader gathers the oauth_ parameters
 * (consumer key, fresh nonce and timestamp, the token and any extras), adds the form and query
 * pairs, and signature encodes and sorts them into the base string, signed with HMAC-SHA1 under
 * the consumer and token secrets. decodeForm serves both the query and the token step's reply,
 * which fromHTTPResponseBody turns into an OAuthToken.
 */
#include "Clients/OAuthSigner.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URL.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

// A form's "+" is a blank; one written as "%2B" is still a plus once decoded.
std::string decode(std::string_view text)
{
    std::string blanks(text);
    // Plus signs become blanks before percent decoding, so "a+b%2B" gives "a b+".
    std::replace(blanks.begin(), blanks.end(), '+', ' ');
    return platform::URL::percentDecoded(blanks);
}

// The address without query or fragment, scheme and host in lower case and a default port
// dropped (RFC 5849, 3.4.1.2).
std::string baseStringURI(std::string_view url)
{
    // Query and fragment are cut first; an address without "://" comes back otherwise untouched.
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    auto schemeEnd = rest.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(rest);
    std::string scheme(rest.substr(0, schemeEnd));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    rest.remove_prefix(schemeEnd + 3);
    auto pathStart = rest.find('/');
    std::string authority(rest.substr(0, pathStart));
    std::string path(pathStart == std::string_view::npos ? "/" : rest.substr(pathStart));
    std::transform(
        authority.begin(), authority.end(), authority.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((scheme == "http" && authority.ends_with(":80")) || (scheme == "https" && authority.ends_with(":443")))
        authority.erase(authority.rfind(':'));
    return scheme + "://" + authority + path;
}

std::string nonce()
{
    // 16 random bytes in hex, 32 characters for each header.
    return platform::Digest::hex(platform::SecureRandom::bytes(16));
}

std::string timestamp()
{
    using namespace std::chrono;
    // Whole seconds since the Unix epoch, in decimal.
    return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

}

std::optional<OAuthToken> OAuthToken::fromHTTPResponseBody(std::string_view body)
{
    OAuthToken token;
    // A name that comes twice keeps its last value.
    for (auto& [name, value] : OAuthSigner::decodeForm(body)) {
        if (name == "oauth_token")
            token.key = value;
        else if (name == "oauth_token_secret")
            token.secret = value;
    }
    if (token.key.empty() || token.secret.empty())
        return std::nullopt;
    return token;
}

OAuthSigner::OAuthSigner(std::string consumerKey, std::string consumerSecret)
    : consumerKey_(std::move(consumerKey))
    , consumerSecret_(std::move(consumerSecret))
{
}

std::string OAuthSigner::encode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Unreserved characters stay; any other byte, each byte of a multi-byte UTF-8 character
        // included, becomes %XX in upper-case hex, so " " gives "%20".
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += { '%', hex[c >> 4], hex[c & 15] };
    }
    return out;
}

OAuthSigner::Parameters OAuthSigner::decodeForm(std::string_view text)
{
    Parameters pairs;
    while (!text.empty()) {
        auto end = text.find('&');
        auto pair = text.substr(0, end);
        // Empty pairs, as in "a=1&&b", are skipped; a name without "=" gets an empty value.
        if (!pair.empty()) {
            auto equals = pair.find('=');
            pairs.emplace_back(decode(pair.substr(0, equals)),
                equals == std::string_view::npos ? std::string() : decode(pair.substr(equals + 1)));
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return pairs;
}

std::string OAuthSigner::signature(std::string_view method, std::string_view url, const Parameters& allParameters) const
{
    std::vector<std::pair<std::string, std::string>> encoded;
    for (auto& [name, value] : allParameters)
        encoded.emplace_back(encode(name), encode(value));
    // Sorting after encoding orders by encoded name, then by encoded value for a name that comes
    // twice.
    std::sort(encoded.begin(), encoded.end());
    std::string normalized;
    for (auto& [name, value] : encoded)
        normalized += (normalized.empty() ? "" : "&") + name + "=" + value;
    std::string upperMethod(method);
    std::transform(
        upperMethod.begin(), upperMethod.end(), upperMethod.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string base = upperMethod + "&" + encode(baseStringURI(url)) + "&" + encode(normalized);
    // Without a token the key still ends in "&".
    const std::string key = encode(consumerSecret_) + "&" + (token_ ? encode(token_->secret) : "");
    return platform::Base64::encode(platform::Digest::hmacSha1(key, base));
}

std::string OAuthSigner::authorizationHeader(std::string_view method, std::string_view url,
    const Parameters& formParameters, const Parameters& oauthExtras) const
{
    Parameters oauth { { "oauth_consumer_key", consumerKey_ }, { "oauth_nonce", nonce() },
        { "oauth_signature_method", "HMAC-SHA1" }, { "oauth_timestamp", timestamp() }, { "oauth_version", "1.0" } };
    if (token_)
        oauth.emplace_back("oauth_token", token_->key);
    oauth.insert(oauth.end(), oauthExtras.begin(), oauthExtras.end());
    // The signature covers the form and query pairs, but only the oauth_ ones go into the header.
    Parameters all = oauth;
    all.insert(all.end(), formParameters.begin(), formParameters.end());
    if (auto query = url.find('?'); query != std::string_view::npos) {
        auto queryPairs = decodeForm(url.substr(query + 1).substr(0, url.substr(query + 1).find('#')));
        all.insert(all.end(), queryPairs.begin(), queryPairs.end());
    }
    // oauth_signature is added last, after signing, so it is never part of what it signs.
    oauth.emplace_back("oauth_signature", signature(method, url, all));
    std::string header = "OAuth ";
    for (std::size_t i = 0; i < oauth.size(); ++i)
        header += (i ? ", " : "") + encode(oauth[i].first) + "=\"" + encode(oauth[i].second) + "\"";
    return header;
}
