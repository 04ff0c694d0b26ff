/*
 * Keeps one current session in a function-local static that the singleton reset clears, and
 * replaces it whenever sessionForApplication builds a new one from the credentials-file key and
 * secret. The sign-in moves through resume (from the saved entries), beginSession (stored, then
 * saved) and logout (cleared in memory and in the defaults), and each tells the delegate only
 * while it still exists. Requests pass through send into the waiting queue under queueMutex_.
 * startWaiting moves those that mayStart allows into running_, and requestDidEnd removes them and
 * fills the freed slot, so a request must report its end or it holds its slot. nextCallId hands
 * out growing ids under its own mutex.
 */
#include "Clients/FBSession.h"

#include "Clients/ServiceSettings.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>
#include <chrono>

namespace {

// The lambda's static initializer registers the reset hook once, on first use, so every later
// accessor call shares the same pointer.
std::shared_ptr<FBSession>& current()
{
    static std::shared_ptr<FBSession> session;
    // A fresh home starts without a session, as the other singletons do.
    static const bool registered = [] {
        platform::Singletons::registerReset([] { session.reset(); });
        return true;
    }();
    (void)registered;
    return session;
}

// Whole seconds of wall-clock time, the unit the saved expiry is compared in.
std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}

std::shared_ptr<FBSession> FBSession::sessionForApplication(std::weak_ptr<FBSessionDelegate> delegate)
{
    auto& defaults = platform::UserDefaults::standard();
    // Any earlier current session is dropped here, and a missing credentials entry becomes an
    // empty string.
    current() = std::make_shared<FBSession>(
        defaults.stringForKey(APIKeyKey).value_or(""), defaults.stringForKey(APISecretKey).value_or(""), delegate);
    return current();
}

std::shared_ptr<FBSession> FBSession::session()
{
    return current();
}

void FBSession::resetCurrent()
{
    current().reset();
}

FBSession::FBSession(std::string apiKey, std::string apiSecret, std::weak_ptr<FBSessionDelegate> delegate)
    : apiKey_(std::move(apiKey))
    , apiSecret_(std::move(apiSecret))
    , delegate_(std::move(delegate))
{
}

std::string FBSession::restURL() const
{
    return serviceSetting(RESTURLKey, "https://api.facebook.com/restserver.php");
}

std::string FBSession::videoURL() const
{
    return serviceSetting(VideoURLKey, "https://api-video.facebook.com/restserver.php");
}

std::string FBSession::webURL() const
{
    return serviceSetting(WebURLKey, "https://www.facebook.com");
}

bool FBSession::resume()
{
    auto& defaults = platform::UserDefaults::standard();
    auto key = defaults.stringForKey(SessionKeyKey);
    auto secret = defaults.stringForKey(SessionSecretKey);
    // A missing or empty key means no saved sign-in; the secret only has to exist, even if empty.
    if (!key || key->empty() || !secret)
        return false;
    const std::int64_t expires = defaults.integerForKey(SessionExpiresKey);
    // An expiry of 1000 read at second 1000 counts as expired, so logout clears the saved entries
    // and the delegate hears of a sign-out rather than a sign-in.
    if (expires != 0 && expires <= secondsNow()) {
        logout();
        return false;
    }
    sessionKey_ = *key;
    sessionSecret_ = *secret;
    uid_ = defaults.integerForKey(SessionUIDKey);
    expires_ = expires;
    if (auto delegate = delegate_.lock())
        delegate->sessionDidLogin(*this, uid_);
    return true;
}

void FBSession::beginSession(std::string key, std::string secret, std::int64_t uid, std::int64_t expires)
{
    sessionKey_ = std::move(key);
    sessionSecret_ = std::move(secret);
    uid_ = uid;
    expires_ = expires;
    // Saved before the delegate hears, so a delegate that reads the defaults already finds the new
    // sign-in.
    save();
    if (auto delegate = delegate_.lock())
        delegate->sessionDidLogin(*this, uid_);
}

void FBSession::failLogin()
{
    if (auto delegate = delegate_.lock())
        delegate->sessionDidNotLogin(*this);
}

void FBSession::logout()
{
    sessionKey_.clear();
    sessionSecret_.clear();
    uid_ = 0;
    expires_ = 0;
    auto& defaults = platform::UserDefaults::standard();
    // Removing every saved entry makes the next resume find no key and return false.
    for (auto key : { SessionKeyKey, SessionSecretKey, SessionUIDKey, SessionExpiresKey })
        defaults.removeObjectForKey(key);
    if (auto delegate = delegate_.lock())
        delegate->sessionDidLogout(*this);
}

void FBSession::save() const
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value(sessionKey_), SessionKeyKey);
    defaults.setObjectForKey(platform::Value(sessionSecret_), SessionSecretKey);
    defaults.setIntegerForKey(uid_, SessionUIDKey);
    defaults.setIntegerForKey(expires_, SessionExpiresKey);
}

std::string FBSession::nextCallId()
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::lock_guard lock(callIdMutex_);
    // Takes the clock when it has moved past the last id, else the last id plus one: two calls in
    // millisecond 5000 give 5000 then 5001, and a clock stepped backwards still yields growing
    // ids.
    lastCallId_ = std::max(now, lastCallId_ + 1);
    return std::to_string(lastCallId_);
}

void FBSession::send(std::shared_ptr<FBSessionRequest> request)
{
    {
        std::lock_guard lock(queueMutex_);
        // The sender's run loop is kept with the request, so it is connected there even when
        // another thread's requestDidEnd is what starts it.
        waiting_.push_back({ std::move(request), platform::RunLoop::current().handle() });
    }
    startWaiting();
}

void FBSession::requestDidEnd(const FBSessionRequest& request)
{
    {
        std::lock_guard lock(queueMutex_);
        std::erase_if(waiting_, [&](const Waiting& waiting) { return waiting.request.get() == &request; });
        // Both lists are searched because a request may end while still waiting; matching is by
        // address, so an unknown request changes nothing and startWaiting just rechecks the queue.
        std::erase_if(running_, [&](const Running& running) { return running.request == &request; });
    }
    startWaiting();
}

bool FBSession::mayStart(const FBSessionRequest& request) const
{
    // Always called with queueMutex_ held, since it reads running_.
    if (running_.size() >= maximumRunningRequests)
        return false;
    // Calls without a call id need only a free slot; a call-id call also needs no other call-id
    // call to be running.
    return !request.carriesCallId()
        || std::none_of(running_.begin(), running_.end(), [](const Running& running) { return running.carriesCallId; });
}

// In the order they were sent, except that a call waiting for the one with a "call_id" before it
// does not hold back the sign-in calls and pages behind it.
void FBSession::startWaiting()
{
    std::vector<Waiting> starting;
    {
        std::lock_guard lock(queueMutex_);
        // Each started request is added to running_ before the next is checked: with call-id calls
        // A and B and then page C in the queue and all slots free, A starts, B is skipped because
        // A now runs, and C starts.
        for (auto next = waiting_.begin(); next != waiting_.end();) {
            if (!mayStart(*next->request)) {
                ++next;
                continue;
            }
            // Whether it carries a call id is recorded at start, so mayStart never has to reach a
            // running request that may already be gone.
            running_.push_back({ next->request.get(), next->request->carriesCallId() });
            starting.push_back(std::move(*next));
            next = waiting_.erase(next);
        }
    }
    // Connected outside the lock, on the sender's loop, where its answers are awaited.
    for (auto& [request, loop] : starting) {
        // The posted lambda holds the shared pointer, keeping the request alive until it connects.
        if (loop->isCurrent())
            request->connect();
        else
            loop->post([request] { request->connect(); });
    }
}
