// The credentials half of KLQHTTPRequest: sending them before a challenge, answering a server's
// or a proxy's challenge through the platform's authentication objects (Basic, Digest, NTLM),
// asking the delegate, and remembering what was accepted.
#include "KLQHTTPRequest.h"

#include "KLQAuthenticationDialog.h"
#include "KLQHandOver.h"
#include "KLQSessionCredentials.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPCredentialStorage.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/RunLoop.h"

namespace {

// Length of one run of the current loop while waiting for the delegate's or the dialog's answer;
// the loop at the wait simply starts another slice, so the length only sets how often the answer
// is looked at, not a deadline.
constexpr double credentialsWaitSlice = 3600;
// The same credentials go at most twice: NTLM's two legs, or Digest's answer and one renewal of a
// stale nonce. A server that challenges again after both has refused, whatever it says.
constexpr int sameCredentialsAttempts = 2;

// Builds the Basic value from "user:password"; for user "a" and password "b" the header reads
// "Basic YTpi". Any account domain in the credentials is left out.
std::string basicValue(const platform::HTTPCredentials& credentials)
{
    return "Basic " + platform::Base64::encode(credentials.user + ":" + credentials.password);
}

// A server's protection space, with the proxy flag false so it never matches a space made by
// proxySpace for the same host and port.
platform::HTTPProtectionSpace serverSpace(
    const std::string& host, std::uint16_t port, const std::string& protocol, const std::string& realm)
{
    return { host, port, protocol, realm, false };
}

// Proxies are reached over plain HTTP whatever the request's scheme, so one space serves both.
platform::HTTPProtectionSpace proxySpace(const std::string& host, std::uint16_t port, const std::string& realm)
{
    return { host, port, "http", realm, true };
}

}

// Stored permanently as the default credential of that space, replacing whatever was the default
// there; answers the storage's own result.
bool KLQHTTPRequest::saveCredentialsForHost(const platform::HTTPCredentials& credentials, const std::string& host,
    std::uint16_t port, const std::string& protocol, const std::string& realm)
{
    return platform::HTTPCredentialStorage::shared().setDefaultCredential(
        credentials, serverSpace(host, port, protocol, realm), platform::HTTPCredentialStorage::Persistence::Permanent);
}

bool KLQHTTPRequest::saveCredentialsForProxy(
    const platform::HTTPCredentials& credentials, const std::string& host, std::uint16_t port, const std::string& realm)
{
    return platform::HTTPCredentialStorage::shared().setDefaultCredential(
        credentials, proxySpace(host, port, realm), platform::HTTPCredentialStorage::Persistence::Permanent);
}

// Empty when no default credential is stored for exactly this host, port, protocol and realm.
std::optional<platform::HTTPCredentials> KLQHTTPRequest::savedCredentialsForHost(
    const std::string& host, std::uint16_t port, const std::string& protocol, const std::string& realm)
{
    return platform::HTTPCredentialStorage::shared().defaultCredential(serverSpace(host, port, protocol, realm));
}

std::optional<platform::HTTPCredentials> KLQHTTPRequest::savedCredentialsForProxy(
    const std::string& host, std::uint16_t port, const std::string& realm)
{
    return platform::HTTPCredentialStorage::shared().defaultCredential(proxySpace(host, port, realm));
}

// Succeeds at once when nothing is stored for the space; otherwise answers whether the storage
// removed it.
bool KLQHTTPRequest::removeCredentialsForHost(
    const std::string& host, std::uint16_t port, const std::string& protocol, const std::string& realm)
{
    auto space = serverSpace(host, port, protocol, realm);
    auto& storage = platform::HTTPCredentialStorage::shared();
    return !storage.defaultCredential(space) || storage.removeCredential(space);
}

bool KLQHTTPRequest::removeCredentialsForProxy(const std::string& host, std::uint16_t port, const std::string& realm)
{
    auto space = proxySpace(host, port, realm);
    auto& storage = platform::HTTPCredentialStorage::shared();
    return !storage.defaultCredential(space) || storage.removeCredential(space);
}

// Added whatever the request's other settings are; this header is never checked against the
// origin, unlike the one applyAuthorizationHeader adds.
void KLQHTTPRequest::addBasicAuthenticationHeaderWithUsernameAndPassword(
    const std::string& user, const std::string& password)
{
    addRequestHeaderValue("Authorization", basicValue({ user, password, std::nullopt }));
}

// False whenever the first URL's origin has not been recorded.
bool KLQHTTPRequest::mayCarryCredentials(const platform::URL& target) const
{
    // Same scheme, host and port as the first URL: a redirect elsewhere, or from https down to
    // http, does not take the user's password along.
    return originalOrigin_ && target.origin() == *originalOrigin_;
}

// The scheme is always "http", so entries stored under this origin match the proxy space whatever
// the request's own scheme.
platform::HTTPOrigin KLQHTTPRequest::proxyOrigin() const
{
    return { "http", proxyHost_, static_cast<std::uint16_t>(proxyPort_) };
}

// Runs before each send: the session entries waiting for a challenge are cleared first, so one
// left from an earlier send is never applied to this one.
void KLQHTTPRequest::applyAuthorizationHeader(const platform::URL& target)
{
    sessionChallengeEntry_.reset();
    proxySessionChallengeEntry_.reset();
    if (!shouldPresentCredentialsBeforeChallenge_)
        return;
    // Only for a target with the first URL's origin, and only while no challenge is being
    // answered; during a challenge applyChallengeCredentials supplies the header instead.
    if (mayCarryCredentials(target) && !requestAuthentication_) {
        std::optional<KLQSessionCredentials::Entry> entry;
        if (useSessionPersistance_) {
            // Before any response has arrived the status code is still 0 and no realm is passed to
            // the lookup; after one, the realm of the last challenge narrows it.
            auto realm = responseStatusCode_ != 0 ? std::optional(authenticationRealm_) : std::nullopt;
            entry = KLQSessionCredentials::servers().find(url_, target.origin(), realm);
        }
        // The request's own username and password win when no domain is set and the stored entry
        // is absent or Basic. Otherwise an entry without an authentication object (one stored
        // after a preemptive Basic) is resent as Basic. An entry with an object is kept for
        // applyChallengeCredentials.
        if (!username_.empty() && !password_.empty() && domain_.empty() && (!entry || entry->scheme == "Basic"))
            sentBeforeChallenge_ = platform::HTTPCredentials { username_, password_, std::nullopt };
        else if (entry && !entry->authentication)
            sentBeforeChallenge_ = entry->credentials;
        else if (entry && !requestHeader("Authorization"))
            sessionChallengeEntry_ = entry;
        // A header the caller set is kept; sentBeforeChallenge_ is still recorded, so
        // answerChallenge can treat it as refused.
        if (sentBeforeChallenge_ && !requestHeader("Authorization"))
            addRequestHeaderValue("Authorization", basicValue(*sentBeforeChallenge_));
    }
    // The proxy side draws only on the session store, never on the proxy username and password,
    // and passes no realm.
    if (useSessionPersistance_ && !proxyHost_.empty() && !proxyAuthentication_) {
        auto entry = KLQSessionCredentials::proxies().find({}, proxyOrigin(), std::nullopt);
        if (entry && !entry->authentication) {
            proxySentBeforeChallenge_ = entry->credentials;
            addRequestHeaderValue("Proxy-Authorization", basicValue(entry->credentials));
        } else if (entry) {
            proxySessionChallengeEntry_ = entry;
        }
    }
}

// Called with the outgoing message; answers false once the request has been ended, and the caller
// must not send it then.
bool KLQHTTPRequest::applyChallengeCredentials(platform::HTTPRequestMessage& message)
{
    // A session entry that no longer applies is dropped from the store; the server's challenge
    // then asks for credentials as if there had been none.
    if (sessionChallengeEntry_ && !message.headerField("Authorization"))
        (void)KLQSessionCredentials::servers().apply(*sessionChallengeEntry_, message);
    if (proxySessionChallengeEntry_ && !message.headerField("Proxy-Authorization"))
        (void)KLQSessionCredentials::proxies().apply(*proxySessionChallengeEntry_, message);
    // On failure the credentials are also removed from the session store, so a later request does
    // not try them again.
    if (requestAuthentication_ && requestCredentials_
        && !requestAuthentication_->applyCredentials(*requestCredentials_, message)) {
        KLQSessionCredentials::servers().remove(*requestCredentials_);
        endWithError(KLQHTTPRequestError::make(
            KLQHTTPRequestError::InternalErrorWhileApplyingCredentialsType, "Failed to apply credentials to request"));
        return false;
    }
    if (proxyAuthentication_ && proxyCredentials_
        && !proxyAuthentication_->applyCredentials(*proxyCredentials_, message)) {
        KLQSessionCredentials::proxies().remove(*proxyCredentials_);
        endWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::InternalErrorWhileApplyingCredentialsType,
            "Failed to apply proxy credentials to request"));
        return false;
    }
    return true;
}

// Clears the server side only; the proxy's challenge state and credentials stay.
void KLQHTTPRequest::forgetChallenges()
{
    requestAuthentication_.reset();
    requestCredentials_.reset();
    sentBeforeChallenge_.reset();
}

// Called once a response shows the credentials were accepted. The keychain save comes first and
// does not depend on session persistence.
void KLQHTTPRequest::storeAcceptedCredentials(const platform::URL& target)
{
    // Only credentials the server (or proxy) has just accepted are kept: a mistyped password is
    // never written to the file.
    if (useKeychainPersistance_)
        saveAcceptedCredentialsToKeychain(target);
    if (!useSessionPersistance_)
        return;
    if (mayCarryCredentials(target)) {
        // Challenge-answered credentials are stored with their method and authentication object;
        // preemptive ones as Basic with a null object, which is how applyAuthorizationHeader
        // recognises an entry it may resend as a plain header.
        if (requestCredentials_ && requestAuthentication_) {
            KLQSessionCredentials::servers().store({ url_, target.origin(), *requestCredentials_,
                requestAuthentication_->method(), authenticationRealm_, requestAuthentication_ });
        } else if (sentBeforeChallenge_) {
            KLQSessionCredentials::servers().store(
                { url_, target.origin(), *sentBeforeChallenge_, "Basic", authenticationRealm_, nullptr });
        }
    }
    if (proxyHost_.empty())
        return;
    if (proxyCredentials_ && proxyAuthentication_) {
        KLQSessionCredentials::proxies().store({ {}, proxyOrigin(), *proxyCredentials_, proxyAuthentication_->method(),
            proxyAuthenticationRealm_, proxyAuthentication_ });
    } else if (proxySentBeforeChallenge_) {
        KLQSessionCredentials::proxies().store(
            { {}, proxyOrigin(), *proxySentBeforeChallenge_, "Basic", proxyAuthenticationRealm_, nullptr });
    }
}

// Only credentials that answered a challenge are written; ones sent before any challenge are never
// saved here.
void KLQHTTPRequest::saveAcceptedCredentialsToKeychain(const platform::URL& target)
{
    // A failed write leaves the user to type the password again next time; the request goes on.
    if (requestCredentials_ && requestAuthentication_ && mayCarryCredentials(target)) {
        auto origin = target.origin();
        (void)saveCredentialsForHost(
            *requestCredentials_, origin.host, origin.port, origin.scheme, authenticationRealm_);
    }
    if (proxyCredentials_ && proxyAuthentication_ && !proxyHost_.empty())
        (void)saveCredentialsForProxy(
            *proxyCredentials_, proxyHost_, static_cast<std::uint16_t>(proxyPort_), proxyAuthenticationRealm_);
}

// Server order: the target URL's user and password, then the main request's, then this request's,
// then the keychain. Proxy order is the same without the URL.
std::optional<platform::HTTPCredentials> KLQHTTPRequest::findCredentials(bool proxy, const platform::URL& target) const
{
    const auto& authentication = proxy ? proxyAuthentication_ : requestAuthentication_;
    std::optional<std::string> domain;
    // A domain is attached only when the current challenge's scheme needs one, so the domain
    // fields are ignored before any challenge.
    if (authentication && authentication->requiresAccountDomain())
        domain = proxy ? proxyDomain_ : domain_;
    // Both parts must be non-empty: a username with an empty password is skipped and the next
    // source is tried.
    auto both = [&domain](const std::string& user, const std::string& password) {
        return !user.empty() && !password.empty() ? std::optional(platform::HTTPCredentials { user, password, domain })
                                                  : std::nullopt;
    };
    if (proxy) {
        if (mainRequest_) {
            if (auto found = both(mainRequest_->proxyUsername_, mainRequest_->proxyPassword_))
                return found;
        }
        if (auto found = both(proxyUsername_, proxyPassword_))
            return found;
        if (!useKeychainPersistance_)
            return std::nullopt;
        auto saved = savedCredentialsForProxy(
            proxyHost_, static_cast<std::uint16_t>(proxyPort_), proxyAuthenticationRealm_);
        // Keychain credentials also pass through the non-empty check and take the current domain,
        // not any stored one.
        return saved ? both(saved->user, saved->password) : std::nullopt;
    }
    if (auto found = both(target.user(), target.password()))
        return found;
    if (mainRequest_) {
        if (auto found = both(mainRequest_->username_, mainRequest_->password_))
            return found;
    }
    if (auto found = both(username_, password_))
        return found;
    if (!useKeychainPersistance_)
        return std::nullopt;
    auto origin = target.origin();
    auto saved = savedCredentialsForHost(origin.host, origin.port, origin.scheme, authenticationRealm_);
    return saved ? both(saved->user, saved->password) : std::nullopt;
}

// Decides what follows a 401 or 407: Again to resend with credentials, Finished once the request
// has been ended.
KLQHTTPRequest::Next KLQHTTPRequest::answerChallenge(bool proxy, const platform::URL& target)
{
    if (isCancelledOrFailed())
        return Next::Finished;
    // A server challenge for a target of another origin ends the request rather than sending
    // credentials there.
    if (!proxy && !mayCarryCredentials(target)) {
        endWithError(KLQHTTPRequestError::authenticationNeeded());
        return Next::Finished;
    }
    // References to the server or proxy members, so the rest of the method serves both sides
    // alike.
    auto& authentication = proxy ? proxyAuthentication_ : requestAuthentication_;
    auto& applied = proxy ? proxyCredentials_ : requestCredentials_;
    auto& sentEarly = proxy ? proxySentBeforeChallenge_ : sentBeforeChallenge_;
    auto& retries = proxy ? proxyAuthenticationRetryCount_ : authenticationRetryCount_;
    auto& store = proxy ? KLQSessionCredentials::proxies() : KLQSessionCredentials::servers();
    bool refused = false;
    // An object kept from the previous challenge reads the new response first.
    if (authentication) {
        authentication->takeResponse(responseStatusCode_, responseHeaders_);
        if (!authentication->isValid()) {
            // Only a refusal of the credentials themselves lets a new object be made; any other
            // refusal ends the request.
            if (authentication->refusal() != platform::HTTPAuthentication::Refusal::BadCredentials) {
                endWithError(KLQHTTPRequestError::authenticationNeeded());
                return Next::Finished;
            }
            // Dropping the object makes the block below build a new one from this response.
            refused = true;
            authentication.reset();
        } else if (applied) {
            // The exchange goes on with the same credentials: NTLM's second leg, a stale nonce.
            if (retries >= sameCredentialsAttempts) {
                endWithError(KLQHTTPRequestError::authenticationNeeded());
                return Next::Finished;
            }
            // retries counts every answer this side has given, including the one at the end of
            // this method. A first challenge takes it to 1, NTLM's second leg to 2, and a third
            // challenge then ends the request.
            ++retries;
            return Next::Again;
        }
    }
    if (!authentication) {
        // A response whose challenge headers cannot be read ends the request with an internal
        // error.
        authentication = platform::HTTPAuthentication::createFromResponse(responseStatusCode_, responseHeaders_);
        if (!authentication) {
            endWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::InternalErrorWhileApplyingCredentialsType,
                "Failed to get authentication object from response headers"));
            return Next::Finished;
        }
        // Basic credentials sent unasked and answered with a Basic challenge were turned down.
        if (sentEarly && authentication->method() == "Basic")
            refused = true;
    }
    (proxy ? proxyAuthenticationScheme_ : authenticationScheme_) = authentication->method();
    (proxy ? proxyAuthenticationRealm_ : authenticationRealm_) = authentication->requiresAccountDomain()
        ? std::string()
        : authentication->realm();
    // Refused credentials leave the session store and both members, so the lookup below cannot
    // pick them again.
    if (refused) {
        for (auto* forgotten : { &applied, &sentEarly }) {
            if (*forgotten)
                store.remove(**forgotten);
            forgotten->reset();
        }
    }
    std::optional<platform::HTTPCredentials> candidate;
    auto realm = proxy ? proxyAuthenticationRealm_ : authenticationRealm_;
    // The session store is searched first. After a refusal the request's own settings and the
    // keychain are skipped, since they may hold the very credentials just turned down.
    if (auto entry = store.find(proxy ? std::string() : url_, proxy ? proxyOrigin() : target.origin(), realm))
        candidate = entry->credentials;
    else if (!refused)
        candidate = findCredentials(proxy, target);
    // With nothing to try, the delegate or the dialog is asked.
    if (!candidate)
        return waitForSuppliedCredentials(proxy, target);
    applied = candidate;
    // From here the challenge's credentials stand in for any that were sent unasked.
    sentEarly.reset();
    ++retries;
    return Next::Again;
}

// credentialsAnswer_ holds 0 while unanswered, 1 after retryUsingSuppliedCredentials, 2 after
// cancelAuthentication.
KLQHTTPRequest::Next KLQHTTPRequest::waitForSuppliedCredentials(bool proxy, const platform::URL& target)
{
    credentialsAnswer_ = 0;
    bool taken = false;
    // The delegate is asked on the main run loop, and this thread waits for its reply; a delegate
    // already destroyed is skipped.
    if (auto delegate = delegate_.lock()) {
        auto self = shared_from_this();
        KLQHandOver::performAndWait(
            platform::RunLoop::main().handle(),
            [&taken, delegate, self, proxy] {
                taken = proxy ? delegate->proxyAuthenticationNeededForRequest(self)
                              : delegate->authenticationNeededForRequest(self);
            },
            *cancellation_);
    }
    // The dialog counts as taking the question, so the wait below follows even if the delegate
    // declined.
    if (!taken && (proxy ? shouldPresentProxyAuthenticationDialog_ : shouldPresentAuthenticationDialog_)) {
        KLQHandOver::performAndWait(
            platform::RunLoop::main().handle(),
            [self = shared_from_this(), proxy] {
                if (proxy)
                    KLQAuthenticationDialog::presentProxyAuthenticationDialogForRequest(self);
                else
                    KLQAuthenticationDialog::presentAuthenticationDialogForRequest(self);
            },
            *cancellation_);
        taken = true;
    }
    if (!taken) {
        endWithError(KLQHTTPRequestError::authenticationNeeded());
        return Next::Finished;
    }
    // No time-out while the user or the delegate thinks: the request's thread only waits.
    auto answered = [this] { return credentialsAnswer_ != 0 || isCancelledOrFailed(); };
    // The current thread's loop keeps turning while waiting, so the main loop's calls that answer
    // can complete.
    while (!answered())
        platform::RunLoop::current().runUntil(answered, credentialsWaitSlice);
    // No new error is given here: cancelAuthentication has already failed the request before
    // setting 2, and a cancelled or failed request already has its outcome.
    if (credentialsAnswer_ != 1 || isCancelledOrFailed()) {
        endWithError(std::nullopt);
        return Next::Finished;
    }
    // The answer is read back through findCredentials, so the delegate or the dialog must have set
    // the username and password (or the proxy ones) before answering 1.
    auto supplied = findCredentials(proxy, target);
    if (!supplied) {
        endWithError(KLQHTTPRequestError::authenticationNeeded());
        return Next::Finished;
    }
    (proxy ? proxyCredentials_ : requestCredentials_) = supplied;
    ++(proxy ? proxyAuthenticationRetryCount_ : authenticationRetryCount_);
    return Next::Again;
}

// Seen by the wait in waitForSuppliedCredentials, which then re-reads the credentials.
void KLQHTTPRequest::retryUsingSuppliedCredentials()
{
    credentialsAnswer_ = 1;
}

// The request is failed before the answer is set, so when the waiting thread sees 2 it also sees a
// failed request.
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

namespace {

// The cookies kept for the whole process, with the lock guarding them.
struct SessionCookies {
    std::recursive_mutex mutex;
    KLQHTTPRequest::Cookies cookies;
};

// Built on first use, not at start-up.
SessionCookies& sessionCookieList()
{
    static SessionCookies list;
    return list;
}

}

// Clears the server session credentials and the cookies; the proxy session store is left as it is.
void KLQHTTPRequest::clearSession()
{
    KLQSessionCredentials::servers().clear();
    setSessionCookies({});
}

KLQHTTPRequest::Cookies KLQHTTPRequest::sessionCookies()
{
    auto& list = sessionCookieList();
    std::lock_guard lock(list.mutex);
    return list.cookies;
}

void KLQHTTPRequest::setSessionCookies(Cookies cookies)
{
    auto& list = sessionCookieList();
    std::lock_guard lock(list.mutex);
    list.cookies = std::move(cookies);
}

void KLQHTTPRequest::addSessionCookie(const platform::HTTPCookie& cookie)
{
    auto& list = sessionCookieList();
    std::lock_guard lock(list.mutex);
    auto now = std::chrono::system_clock::now();
    (void)platform::HTTPCookie::makeRoom(list.cookies, cookie, now); // the list is never written out
    // A cookie that is set again replaces the stored one instead of being added twice.
    std::erase_if(list.cookies, [&](const platform::HTTPCookie& stored) { return stored.isSameCookie(cookie); });
    // A cookie set already expired is how a server deletes one.
    if (!cookie.isExpired(now))
        list.cookies.push_back(cookie);
}
