#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An OAuth 1.0a token: its key and its secret.
struct OAuthToken {
    std::string key;
    std::string secret;

    bool operator==(const OAuthToken&) const = default;

    // The token of a token step's form-encoded reply ("oauth_token=...&oauth_token_secret=...");
    // nothing when either is missing or empty.
    static std::optional<OAuthToken> fromHTTPResponseBody(std::string_view body);
};

// Signs requests as RFC 5849 asks (HMAC-SHA1): the "OAuth ..." header value whose signature
// covers the method, the address with its query, the form body's parameters and the oauth_
// parameters, with a fresh nonce from the system's secure generator each time.
class OAuthSigner {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    OAuthSigner(std::string consumerKey, std::string consumerSecret);

    // A request token for the access-token step, or the access token afterwards; without one
    // the signer signs with the consumer alone.
    void setToken(std::optional<OAuthToken> token) { token_ = std::move(token); }
    const std::optional<OAuthToken>& token() const { return token_; }
    // Whether the token is an access token (the sign-in is complete).
    void setAuthorized(bool authorized) { authorized_ = authorized; }
    bool isAuthorized() const { return authorized_; }

    // `url` may carry a query; `formParameters` are the url-encoded body's pairs (none for other
    // bodies); `oauthExtras` adds oauth_ parameters such as oauth_callback or oauth_verifier.
    std::string authorizationHeader(std::string_view method, std::string_view url,
        const Parameters& formParameters = {}, const Parameters& oauthExtras = {}) const;

    // Percent-escapes everything but RFC 3986's unreserved characters, in UTF-8.
    static std::string encode(std::string_view text);
    // The pairs of an url-encoded text ("a=1&b=2"), decoded.
    static Parameters decodeForm(std::string_view text);
    // The signature over every parameter (oauth_, query and form ones together).
    std::string signature(std::string_view method, std::string_view url, const Parameters& allParameters) const;

private:
    std::string consumerKey_;
    std::string consumerSecret_;
    std::optional<OAuthToken> token_;
    bool authorized_ = false;
};
