#pragma once

#include "Clients/OAuthSigner.h"
#include "ZWTwitterEngine.h"

#include <optional>
#include <string>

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
// a password. It also runs the PIN sign-in's two token steps (each a synchronous request on the
// calling thread). Its addresses come from TwitterServiceSettings.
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

    // The first token step: a request token, and the address of the page that authorises it.
    // Nothing on failure, which `error` then describes.
    std::optional<std::string> requestRequestTokenAndAuthorizeURL(ZWTwitterError& error);
    // The second token step, with the PIN the authorise page showed: keeps the access token and
    // hands the access data to the delegate to keep. False on failure, described by `error`.
    bool requestAccessTokenWithPIN(const std::string& pin, ZWTwitterError& error);

    Identifier _sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(const std::string& method,
        const std::string& path, const QueryParameters& parameters, const std::string& body, int requestType,
        int responseType) override;

private:
    explicit ZWTwitterOAuthEngine(std::weak_ptr<ZWTwitterEngineDelegate> delegate);

    OAuthSigner signer(const std::optional<OAuthToken>& token) const;
    // A signed POST of a token step; its reply body, or nothing with `error` set.
    std::optional<std::string> tokenStep(const std::string& step, const std::optional<OAuthToken>& token,
        const OAuthSigner::Parameters& extras, ZWTwitterError& error) const;
    void connectionDidReceiveAuthenticationChallenge(
        ZWTwitterHTTPURLConnection&, platform::URLAuthenticationChallenge& challenge) override;

    std::weak_ptr<ZWTwitterOAuthEngineDelegate> oauthDelegate_;
    std::string consumerKey_;
    std::string consumerSecret_;
    std::optional<OAuthToken> requestToken_;
    std::optional<OAuthToken> accessToken_;
};
