#include "ZWTwitterOAuthEngine.h"

#include "KLQHTTPRequest/KLQHTTPRequest.h"
#include "Platform/Foundation/URLAuthenticationChallenge.h"
#include "Platform/Foundation/URLError.h"
#include "TwitterServiceSettings.h"

namespace {

constexpr double tokenStepTimeout = 25;

}

std::shared_ptr<ZWTwitterOAuthEngine> ZWTwitterOAuthEngine::OAuthEngineWithDelegate(
    std::weak_ptr<ZWTwitterOAuthEngineDelegate> delegate)
{
    std::shared_ptr<ZWTwitterOAuthEngine> engine(new ZWTwitterOAuthEngine(delegate));
    engine->oauthDelegate_ = std::move(delegate);
    return engine;
}

std::shared_ptr<ZWTwitterOAuthEngine> ZWTwitterOAuthEngine::OAuthEngineFromSavedSignIn(
    std::weak_ptr<ZWTwitterOAuthEngineDelegate> delegate)
{
    auto engine = OAuthEngineWithDelegate(delegate);
    auto live = delegate.lock();
    if (auto data = live ? live->cachedTwitterOAuthDataForUsername("") : std::nullopt)
        engine->setAccessData(*data);
    return engine;
}

std::shared_ptr<ZWTwitterOAuthEngine> ZWTwitterOAuthEngine::OAuthEngineWithAccessData(
    std::weak_ptr<ZWTwitterEngineDelegate> delegate, const std::string& accessData)
{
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
    accessToken_.reset();
    requestToken_.reset();
}

void ZWTwitterOAuthEngine::setAccessData(const std::string& accessData)
{
    accessToken_ = OAuthToken::fromHTTPResponseBody(accessData);
}

OAuthSigner ZWTwitterOAuthEngine::signer(const std::optional<OAuthToken>& token) const
{
    OAuthSigner made(consumerKey_, consumerSecret_);
    made.setToken(token);
    made.setAuthorized(token && token == accessToken_);
    return made;
}

std::optional<std::string> ZWTwitterOAuthEngine::tokenStep(const std::string& step,
    const std::optional<OAuthToken>& token, const OAuthSigner::Parameters& extras, ZWTwitterError& error) const
{
    if (consumerKey_.empty() || consumerSecret_.empty()) {
        error = { "Not Authorized", 1001, "The application has no Twitter keys." };
        return std::nullopt;
    }
    const std::string url = TwitterServiceSettings::oauthURL() + "/" + step;
    auto request = KLQHTTPRequest::requestWithURL(url);
    request->setRequestMethod("POST");
    request->setTimeOutSeconds(tokenStepTimeout);
    request->setUseCookiePersistance(false);
    request->addRequestHeaderValue("Authorization", signer(token).authorizationHeader("POST", url, {}, extras));
    request->startSynchronous();
    if (auto failure = request->error()) {
        error = { failure->domain, failure->code, failure->localizedDescription };
        return std::nullopt;
    }
    const int status = request->responseStatusCode();
    if (status < 200 || status > 299) {
        error = { "HTTP", status, "The sign-in was refused." };
        return std::nullopt;
    }
    return request->responseData();
}

std::optional<std::string> ZWTwitterOAuthEngine::requestRequestTokenAndAuthorizeURL(ZWTwitterError& error)
{
    auto body = tokenStep("request_token", std::nullopt, { { "oauth_callback", "oob" } }, error);
    if (!body)
        return std::nullopt;
    requestToken_ = OAuthToken::fromHTTPResponseBody(*body);
    if (!requestToken_) {
        error = { "Internal Parse Error", -1000, "The request token reply held no token." };
        return std::nullopt;
    }
    return TwitterServiceSettings::oauthURL() + "/authorize?oauth_token=" + OAuthSigner::encode(requestToken_->key);
}

bool ZWTwitterOAuthEngine::requestAccessTokenWithPIN(const std::string& pin, ZWTwitterError& error)
{
    if (!requestToken_) {
        error = { "Not Authorized", 1001, "No sign-in is under way." };
        return false;
    }
    auto body = tokenStep("access_token", requestToken_, { { "oauth_verifier", pin } }, error);
    if (!body)
        return false;
    auto token = OAuthToken::fromHTTPResponseBody(*body);
    if (!token) {
        error = { "Internal Parse Error", -1000, "The access token reply held no token." };
        return false;
    }
    requestToken_.reset();
    accessToken_ = token;
    if (auto delegate = oauthDelegate_.lock())
        delegate->storeCachedTwitterOAuthDataForUsername(*body, "");
    return true;
}

ZWTwitterOAuthEngine::Identifier
ZWTwitterOAuthEngine::_sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(const std::string& method,
    const std::string& path, const QueryParameters& parameters, const std::string& body, int requestType,
    int responseType)
{
    auto request = _requestWithMethodPathQueryParametersBody(method, path, parameters, body);
    if (!request)
        return std::nullopt;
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
