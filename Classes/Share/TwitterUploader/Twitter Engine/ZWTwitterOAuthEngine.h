#pragma once

#include "Clients/OAuthSigner.h"
#include "ZWTwitterEngine.h"

#include <functional>
#include <optional>
#include <string>

struct KLQHTTPRequestError;

// What the OAuth engine asks of its delegate besides the engine's answers: to keep the access
// data of a completed sign-in, and to hand it back when an engine is made from a saved sign-in.
class ZWTwitterOAuthEngineDelegate : public ZWTwitterEngineDelegate {
public:
    virtual void storeCachedTwitterOAuthDataForUsername(const std::string& /*data*/, const std::string& /*username*/) {
    }
    virtual std::optional<std::string> cachedTwitterOAuthDataForUsername(const std::string& /*username*/)
    {
        return std::nullopt;
    }
};

// The Twitter engine that signs every request with OAuth 1.0a and never answers a challenge with
// a password. It also runs the PIN sign-in's two token steps, each a request on a thread of its own
// that reports back on the calling thread (whose run loop must keep turning), one at a time. Its
// addresses come from TwitterServiceSettings.
class ZWTwitterOAuthEngine : public ZWTwitterEngine {
public:
    static std::shared_ptr<ZWTwitterOAuthEngine> OAuthEngineWithDelegate(
        std::weak_ptr<ZWTwitterOAuthEngineDelegate> delegate);
    // An engine signed in with the access data its delegate returns (none: signed out).
    static std::shared_ptr<ZWTwitterOAuthEngine> OAuthEngineFromSavedSignIn(
        std::weak_ptr<ZWTwitterOAuthEngineDelegate> delegate);
    // An engine signed in with the given access data (the form-encoded access-token reply).
    static std::shared_ptr<ZWTwitterOAuthEngine> OAuthEngineWithAccessData(
        std::weak_ptr<ZWTwitterEngineDelegate> delegate, const std::string& accessData);

    void setConsumerKey(std::string key) { consumerKey_ = std::move(key); }
    void setConsumerSecret(std::string secret) { consumerSecret_ = std::move(secret); }
    bool isAuthorized() const { return accessToken_.has_value(); }
    const std::optional<OAuthToken>& accessToken() const { return accessToken_; }
    // Forgets the access token: the engine is signed out.
    void clearAccessToken();
    void setAccessData(const std::string& accessData);

    // The address of the page that authorises the request token, or nothing and why not.
    using AuthorizeURLHandler = std::function<void(const std::optional<std::string>& url, const ZWTwitterError&)>;
    // Whether the access token came, and why not.
    using AccessTokenHandler = std::function<void(bool authorized, const ZWTwitterError&)>;

    // The first token step: a request token, then `done` with the address of the page that
    // authorises it. A step started while another runs replaces it.
    void requestRequestTokenAndAuthorizeURL(AuthorizeURLHandler done);
    // The second token step, with the PIN the authorise page showed: keeps the access token and
    // hands the access data to the delegate to keep, then `done`. Without a request token, or
    // without the application's keys, `done` hears of the failure before this returns.
    void requestAccessTokenWithPIN(const std::string& pin, AccessTokenHandler done);
    // Stops the token step under way; its handler is not called.
    void cancelTokenStep();

    // A token step's failure as the screens tell it: a request that timed out or could not reach
    // the service becomes the URL-loading time-out, the one code they show as no network.
    static ZWTwitterError tokenStepError(const KLQHTTPRequestError& failure);

    Identifier _sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(const std::string& method,
        const std::string& path, const QueryParameters& parameters, const std::string& body, int requestType,
        int responseType) override;

private:
    explicit ZWTwitterOAuthEngine(std::weak_ptr<ZWTwitterEngineDelegate> delegate);

    class TokenStep;
    // The reply body of a token step, or nothing and why not.
    using TokenStepHandler = std::function<void(const std::optional<std::string>& body, const ZWTwitterError&)>;

    std::optional<ZWTwitterError> missingKeys() const;
    OAuthSigner signer(const std::optional<OAuthToken>& token) const;
    // Starts a signed POST of a token step; `done` hears its reply body or its failure.
    void startTokenStep(const std::string& step, const std::optional<OAuthToken>& token,
        const OAuthSigner::Parameters& extras, TokenStepHandler done);
    void connectionDidReceiveAuthenticationChallenge(
        ZWTwitterHTTPURLConnection&, platform::URLAuthenticationChallenge& challenge) override;

    std::weak_ptr<ZWTwitterOAuthEngineDelegate> oauthDelegate_;
    std::string consumerKey_;
    std::string consumerSecret_;
    std::optional<OAuthToken> requestToken_;
    std::optional<OAuthToken> accessToken_;
    std::shared_ptr<TokenStep> tokenStep_;
};
