/*
 * Signs the base engine's requests with an OAuth Authorization header and runs the two-step PIN
 * sign-in. requestRequestTokenAndAuthorizeURL posts to request_token, keeps the request token and
 * answers the page where the user gets a PIN. requestAccessTokenWithPIN then posts that PIN to
 * access_token, keeps the access token and has the OAuth delegate cache the raw reply. Only one
 * token step runs at a time, held in tokenStep_, and it reports only while the engine lives. HTTP
 * challenges are never answered with credentials.
 */
#include "ZWTwitterOAuthEngine.h"

#include "KLQHTTPRequest/KLQHTTPRequest.h"
#include "Platform/Foundation/URLAuthenticationChallenge.h"
#include "Platform/Foundation/URLError.h"
#include "TwitterServiceSettings.h"

namespace {

// The number of seconds each token step's request may take.
constexpr double tokenStepTimeout = 25;

}

std::shared_ptr<ZWTwitterOAuthEngine> ZWTwitterOAuthEngine::OAuthEngineWithDelegate(
    std::weak_ptr<ZWTwitterOAuthEngineDelegate> delegate)
{
    std::shared_ptr<ZWTwitterOAuthEngine> engine(new ZWTwitterOAuthEngine(delegate));
    // The same delegate is the base engine's delegate and, kept here as well, the store for cached
    // sign-ins.
    engine->oauthDelegate_ = std::move(delegate);
    return engine;
}

std::shared_ptr<ZWTwitterOAuthEngine> ZWTwitterOAuthEngine::OAuthEngineFromSavedSignIn(
    std::weak_ptr<ZWTwitterOAuthEngineDelegate> delegate)
{
    auto engine = OAuthEngineWithDelegate(delegate);
    auto live = delegate.lock();
    // The sign-in is looked up under the same username the access step stores it under. With no
    // live delegate, or nothing cached, the engine starts without an access token.
    if (auto data = live ? live->cachedTwitterOAuthDataForUsername("") : std::nullopt)
        engine->setAccessData(*data);
    return engine;
}

std::shared_ptr<ZWTwitterOAuthEngine> ZWTwitterOAuthEngine::OAuthEngineWithAccessData(
    std::weak_ptr<ZWTwitterEngineDelegate> delegate, const std::string& accessData)
{
    // This engine is made without an OAuth delegate, so a later access step caches nothing.
    std::shared_ptr<ZWTwitterOAuthEngine> engine(new ZWTwitterOAuthEngine(std::move(delegate)));
    engine->setAccessData(accessData);
    return engine;
}

ZWTwitterOAuthEngine::ZWTwitterOAuthEngine(std::weak_ptr<ZWTwitterEngineDelegate> delegate)
    : ZWTwitterEngine(std::move(delegate))
{
}

void ZWTwitterOAuthEngine::clearAccessToken()
{
    // Both tokens go, so a PIN cannot be exchanged again until request_token runs once more.
    accessToken_.reset();
    requestToken_.reset();
}

void ZWTwitterOAuthEngine::setAccessData(const std::string& accessData)
{
    // A body that holds no token leaves the engine with no access token, replacing any earlier
    // one.
    accessToken_ = OAuthToken::fromHTTPResponseBody(accessData);
}

OAuthSigner ZWTwitterOAuthEngine::signer(const std::optional<OAuthToken>& token) const
{
    OAuthSigner made(consumerKey_, consumerSecret_);
    made.setToken(token);
    // The signer is authorized only when it signs with the access token itself. The request_token
    // step passes no token and the access_token step passes the request token, so both of those
    // sign unauthorized.
    made.setAuthorized(token && token == accessToken_);
    return made;
}

// One token step's request; it tells its handler once, unless it is stopped first.
class ZWTwitterOAuthEngine::TokenStep : public KLQHTTPRequestDelegate {
public:
    TokenStep(std::shared_ptr<KLQHTTPRequest> request, TokenStepHandler done)
        : request_(std::move(request))
        , done_(std::move(done))
    {
    }
    // Dropping the step cancels its request, and that is how cancelTokenStep stops one.
    ~TokenStep() override { request_->cancel(); }

    void requestFinished(const std::shared_ptr<KLQHTTPRequest>& request) override
    {
        const int status = request->responseStatusCode();
        // Any status outside 200 to 299 counts as a failure, so a 401 reaches the handler as HTTP
        // error 401.
        if (status < 200 || status > 299)
            tell(std::nullopt, { "HTTP", status, "The sign-in was refused." });
        else
            tell(request->responseData(), {});
    }
    void requestFailed(const std::shared_ptr<KLQHTTPRequest>& request) override
    {
        // A failure that comes without an error is mapped from a default-constructed error.
        tell(std::nullopt, tokenStepError(request->error().value_or(KLQHTTPRequestError {})));
    }

private:
    void tell(const std::optional<std::string>& body, const ZWTwitterError& error)
    {
        // The handler may end the step (and this object with it): it goes first.
        auto done = std::move(done_);
        if (done)
            done(body, error);
    }

    std::shared_ptr<KLQHTTPRequest> request_;
    TokenStepHandler done_;
};

ZWTwitterError ZWTwitterOAuthEngine::tokenStepError(const KLQHTTPRequestError& failure)
{
    // Timeouts and connection failures both reach the caller as URLError timedOut, while other
    // failures keep their own domain and code.
    if (failure.code == KLQHTTPRequestError::RequestTimedOutErrorType
        || failure.code == KLQHTTPRequestError::ConnectionFailureErrorType)
        return { "URLError", platform::URLError::timedOut, failure.localizedDescription };
    return { failure.domain, failure.code, failure.localizedDescription };
}

void ZWTwitterOAuthEngine::startTokenStep(const std::string& step, const std::optional<OAuthToken>& token,
    const OAuthSigner::Parameters& extras, TokenStepHandler done)
{
    // Only one step runs at a time, so any earlier step is dropped and its request cancelled.
    cancelTokenStep();
    const std::string url = TwitterServiceSettings::oauthURL() + "/" + step;
    auto request = KLQHTTPRequest::requestWithURL(url);
    request->setRequestMethod("POST");
    request->setTimeOutSeconds(tokenStepTimeout);
    request->setUseCookiePersistance(false);
    // The signature covers only the step's extra OAuth parameters, since no form body is sent.
    request->addRequestHeaderValue("Authorization", signer(token).authorizationHeader("POST", url, {}, extras));
    // The handler holds the engine weakly, so a step that finishes after the engine is gone calls
    // nothing. The handlers below capture this and depend on that.
    std::weak_ptr<ZWTwitterEngine> weak = weak_from_this();
    tokenStep_ = std::make_shared<TokenStep>(
        request, [weak, done = std::move(done)](const auto& body, const auto& error) {
            auto self = std::static_pointer_cast<ZWTwitterOAuthEngine>(weak.lock());
            if (!self)
                return;
            // Ended before its handler runs, so that the handler may start the next step.
            auto ended = std::move(self->tokenStep_);
            done(body, error);
        });
    request->setDelegate(tokenStep_);
    request->start();
}

void ZWTwitterOAuthEngine::cancelTokenStep()
{
    tokenStep_.reset();
}

std::optional<ZWTwitterError> ZWTwitterOAuthEngine::missingKeys() const
{
    if (consumerKey_.empty() || consumerSecret_.empty())
        return ZWTwitterError { "Not Authorized", 1001, "The application has no Twitter keys." };
    return std::nullopt;
}

void ZWTwitterOAuthEngine::requestRequestTokenAndAuthorizeURL(AuthorizeURLHandler done)
{
    // Without keys the handler is told at once, and no request is made.
    if (auto missing = missingKeys())
        return done(std::nullopt, *missing);
    // The step's handler runs only while this engine lives.
    startTokenStep("request_token", std::nullopt, { { "oauth_callback", "oob" } },
        [this, done = std::move(done)](const std::optional<std::string>& body, const ZWTwitterError& error) {
            if (!body)
                return done(std::nullopt, error);
            requestToken_ = OAuthToken::fromHTTPResponseBody(*body);
            if (!requestToken_)
                return done(std::nullopt, { "Internal Parse Error", -1000, "The request token reply held no token." });
            // The authorize page address carries the encoded request token key as its oauth_token
            // query parameter.
            done(TwitterServiceSettings::oauthURL()
                    + "/authorize?oauth_token=" + OAuthSigner::encode(requestToken_->key),
                {});
        });
}

void ZWTwitterOAuthEngine::requestAccessTokenWithPIN(const std::string& pin, AccessTokenHandler done)
{
    if (auto missing = missingKeys())
        return done(false, *missing);
    // A PIN can only be exchanged against a request token from a successful first step.
    if (!requestToken_)
        return done(false, { "Not Authorized", 1001, "No sign-in is under way." });
    startTokenStep("access_token", requestToken_, { { "oauth_verifier", pin } },
        [this, done = std::move(done)](const std::optional<std::string>& body, const ZWTwitterError& error) {
            if (!body)
                return done(false, error);
            auto token = OAuthToken::fromHTTPResponseBody(*body);
            if (!token)
                return done(false, { "Internal Parse Error", -1000, "The access token reply held no token." });
            // The request token is used up. The raw reply is cached so that
            // OAuthEngineFromSavedSignIn can rebuild the access token through setAccessData.
            requestToken_.reset();
            accessToken_ = token;
            if (auto delegate = oauthDelegate_.lock())
                delegate->storeCachedTwitterOAuthDataForUsername(*body, "");
            done(true, {});
        });
}

ZWTwitterOAuthEngine::Identifier
ZWTwitterOAuthEngine::_sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(const std::string& method,
    const std::string& path, const QueryParameters& parameters, const std::string& body, int requestType,
    int responseType)
{
    auto request = _requestWithMethodPathQueryParametersBody(method, path, parameters, body);
    if (!request)
        return std::nullopt;
    // OAuth signs the form fields of a POST, so the decoded body goes into the signature, while
    // other methods sign no form.
    const auto form = request->method == "POST" ? OAuthSigner::decodeForm(request->body) : OAuthSigner::Parameters {};
    request->headerFields.emplace_back(
        "Authorization", signer(accessToken_).authorizationHeader(request->method, request->url.string(), form));
    return _startConnection(std::move(*request), requestType, responseType);
}

void ZWTwitterOAuthEngine::connectionDidReceiveAuthenticationChallenge(
    ZWTwitterHTTPURLConnection&, platform::URLAuthenticationChallenge& challenge)
{
    // The signature is the only credential: a 401 reaches the delegate as it is.
    challenge.continueWithoutCredential();
}
