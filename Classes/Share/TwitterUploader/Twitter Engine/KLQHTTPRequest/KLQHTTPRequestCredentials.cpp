// The credentials half of KLQHTTPRequest: sending them before a challenge, answering a server's
// or a proxy's challenge, asking the delegate, and remembering what was accepted.
#include "KLQHTTPRequest.h"

#include "KLQSessionCredentials.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"

namespace {

constexpr double credentialsWaitSlice = 3600;

std::string basicValue(const std::string& user, const std::string& password)
{
    return "Basic " + platform::Base64::encode(user + ":" + password);
}

// The scheme and realm of a challenge ("Basic realm=\"x\"").
std::pair<std::string, std::string> parseChallenge(std::string_view challenge)
{
    challenge = platform::httptext::trimmed(challenge);
    auto scheme = std::string(challenge.substr(0, challenge.find(' ')));
    std::string realm;
    auto at = platform::httptext::lowercased(challenge).find("realm=\"");
    if (at != std::string::npos) {
        auto start = at + 7;
        auto end = challenge.find('"', start);
        if (end != std::string_view::npos)
            realm = std::string(challenge.substr(start, end - start));
    }
    return { scheme, realm };
}

}

void KLQHTTPRequest::addBasicAuthenticationHeaderWithUsernameAndPassword(
    const std::string& user, const std::string& password)
{
    addRequestHeaderValue("Authorization", basicValue(user, password));
}

bool KLQHTTPRequest::mayCarryCredentials(const KLQURL& target) const
{
    // Same scheme, host and port as the first URL: a redirect elsewhere, or from https down to
    // http, does not take the user's password along.
    return originalOrigin_ && target.origin() == *originalOrigin_;
}

platform::HTTPOrigin KLQHTTPRequest::proxyOrigin() const
{
    return { "http", proxyHost_, static_cast<std::uint16_t>(proxyPort_) };
}

void KLQHTTPRequest::applyAuthorizationHeader(const KLQURL& target)
{
    if (!shouldPresentCredentialsBeforeChallenge_)
        return;
    if (mayCarryCredentials(target)) {
        std::optional<KLQSessionCredentials::Entry> entry;
        if (useSessionPersistance_) {
            auto realm = responseStatusCode_ != 0 ? std::optional(authenticationRealm_) : std::nullopt;
            entry = KLQSessionCredentials::servers().find(url_, target.origin(), realm);
        }
        if (!username_.empty() && !password_.empty() && domain_.empty() && (!entry || entry->scheme == "Basic")) {
            addBasicAuthenticationHeaderWithUsernameAndPassword(username_, password_);
            requestCredentials_ = std::make_pair(username_, password_);
        }
        if (entry && !requestHeader("Authorization")) {
            addBasicAuthenticationHeaderWithUsernameAndPassword(entry->user, entry->password);
            requestCredentials_ = std::make_pair(entry->user, entry->password);
        }
    }
    if (useSessionPersistance_ && !proxyHost_.empty()) {
        if (auto entry = KLQSessionCredentials::proxies().find({}, proxyOrigin(), std::nullopt)) {
            addRequestHeaderValue("Proxy-Authorization", basicValue(entry->user, entry->password));
            proxyCredentials_ = std::make_pair(entry->user, entry->password);
        }
    }
}

void KLQHTTPRequest::storeAcceptedCredentials(const KLQURL& target)
{
    if (!useSessionPersistance_)
        return;
    if (requestCredentials_ && mayCarryCredentials(target)) {
        KLQSessionCredentials::servers().store({ url_, target.origin(), requestCredentials_->first,
            requestCredentials_->second, "Basic", authenticationRealm_ });
    }
    if (proxyCredentials_ && !proxyHost_.empty()) {
        KLQSessionCredentials::proxies().store({ {}, proxyOrigin(), proxyCredentials_->first, proxyCredentials_->second,
            "Basic", proxyAuthenticationRealm_ });
    }
}

std::optional<std::pair<std::string, std::string>> KLQHTTPRequest::findCredentials(
    bool proxy, const KLQURL& target) const
{
    auto both = [](const std::string& user, const std::string& password) {
        return !user.empty() && !password.empty() ? std::optional(std::make_pair(user, password)) : std::nullopt;
    };
    if (proxy) {
        if (mainRequest_) {
            if (auto found = both(mainRequest_->proxyUsername_, mainRequest_->proxyPassword_))
                return found;
        }
        return both(proxyUsername_, proxyPassword_);
    }
    if (auto found = both(target.user(), target.password()))
        return found;
    if (mainRequest_) {
        if (auto found = both(mainRequest_->username_, mainRequest_->password_))
            return found;
    }
    return both(username_, password_);
}

KLQHTTPRequest::Next KLQHTTPRequest::answerChallenge(bool proxy, const KLQURL& target)
{
    if (isCancelledOrFailed())
        return Next::Finished;
    auto challenge = responseHeader(proxy ? "Proxy-Authenticate" : "WWW-Authenticate");
    auto [scheme, realm] = parseChallenge(challenge.value_or(""));
    (proxy ? proxyAuthenticationScheme_ : authenticationScheme_) = scheme;
    (proxy ? proxyAuthenticationRealm_ : authenticationRealm_) = realm;
    // Only Basic is answered here; the other schemes need the platform's authentication objects.
    if (!platform::httptext::equalsIgnoringCase(scheme, "Basic")) {
        endWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::InternalErrorWhileApplyingCredentialsType,
            "Failed to get authentication object from response headers"));
        return Next::Finished;
    }
    if (!proxy && !mayCarryCredentials(target)) {
        endWithError(KLQHTTPRequestError::authenticationNeeded());
        return Next::Finished;
    }
    auto& store = proxy ? KLQSessionCredentials::proxies() : KLQSessionCredentials::servers();
    auto& applied = proxy ? proxyCredentials_ : requestCredentials_;
    auto origin = proxy ? proxyOrigin() : target.origin();
    std::optional<std::pair<std::string, std::string>> candidate;
    bool refused = applied.has_value();
    if (refused) {
        store.remove(applied->first, applied->second);
        applied.reset();
    }
    if (auto entry = store.find(proxy ? std::string() : url_, origin, realm))
        candidate = std::make_pair(entry->user, entry->password);
    else if (!refused)
        candidate = findCredentials(proxy, target);
    if (!candidate)
        return waitForSuppliedCredentials(proxy, target);
    applyCredentials(proxy, *candidate);
    return Next::Again;
}

void KLQHTTPRequest::applyCredentials(bool proxy, const std::pair<std::string, std::string>& credentials)
{
    if (proxy) {
        ++proxyAuthenticationRetryCount_;
        addRequestHeaderValue("Proxy-Authorization", basicValue(credentials.first, credentials.second));
        proxyCredentials_ = credentials;
    } else {
        ++authenticationRetryCount_;
        addRequestHeaderValue("Authorization", basicValue(credentials.first, credentials.second));
        requestCredentials_ = credentials;
    }
}

KLQHTTPRequest::Next KLQHTTPRequest::waitForSuppliedCredentials(bool proxy, const KLQURL& target)
{
    credentialsAnswer_ = 0;
    bool taken = false;
    if (auto delegate = delegate_.lock()) {
        auto self = shared_from_this();
        platform::performOnMainThread(
            [&taken, delegate, self, proxy] {
                taken = proxy ? delegate->proxyAuthenticationNeededForRequest(self)
                              : delegate->authenticationNeededForRequest(self);
            },
            platform::WaitUntilDone::Yes);
    }
    if (!taken) {
        endWithError(KLQHTTPRequestError::authenticationNeeded());
        return Next::Finished;
    }
    // No time-out while the user or the delegate thinks: the request's thread only waits.
    auto answered = [this] { return credentialsAnswer_ != 0 || isCancelledOrFailed(); };
    while (!answered())
        platform::RunLoop::current().runUntil(answered, credentialsWaitSlice);
    if (credentialsAnswer_ != 1 || isCancelledOrFailed()) {
        endWithError(std::nullopt);
        return Next::Finished;
    }
    auto supplied = findCredentials(proxy, target);
    if (!supplied) {
        endWithError(KLQHTTPRequestError::authenticationNeeded());
        return Next::Finished;
    }
    applyCredentials(proxy, *supplied);
    return Next::Again;
}

void KLQHTTPRequest::retryUsingSuppliedCredentials()
{
    credentialsAnswer_ = 1;
}

void KLQHTTPRequest::cancelAuthentication()
{
    failWithError(KLQHTTPRequestError::authenticationNeeded());
    credentialsAnswer_ = 2;
}

void KLQHTTPRequest::endWithError(std::optional<KLQHTTPRequestError> failure)
{
    // Nothing will be resent now: the body files go with the rest.
    authenticationNeeded_ = 0;
    cancelLoad();
    failWithError(std::move(failure));
}

void KLQHTTPRequest::clearSession()
{
    KLQSessionCredentials::servers().clear();
}
