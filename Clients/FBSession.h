#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class FBSession;

namespace platform {
class RunLoop;
}

// A call the session starts when its turn comes.
class FBSessionRequest {
public:
    virtual ~FBSessionRequest() = default;
    virtual void connect() = 0;
    // A call of the signed-in session, whose "call_id" the service wants to grow from one call it
    // receives to the next.
    virtual bool carriesCallId() const { return false; }
};

// Who hears of the session's sign-in and sign-out, on the main thread.
class FBSessionDelegate {
public:
    virtual ~FBSessionDelegate() = default;
    virtual void sessionDidLogin(FBSession& session, std::int64_t uid) = 0;
    virtual void sessionDidNotLogin(FBSession& /*session*/) { }
    virtual void sessionDidLogout(FBSession& /*session*/) { }
};

// The program's one session with the Facebook REST service: the application's key and secret,
// the signed-in user's session key and secret (kept in the credentials file under "FBSession"
// keys, and resumed only while they have not expired), the service's addresses (settings that
// default to the public ones) and the queue that starts requests. Main thread only, except
// nextCallId, send and requestDidEnd, which the upload jobs' threads call too.
class FBSession {
public:
    // Settings: the REST endpoint, the video upload endpoint and the web pages' base address.
    static constexpr std::string_view RESTURLKey = "FacebookRESTURL";
    static constexpr std::string_view VideoURLKey = "FacebookVideoURL";
    static constexpr std::string_view WebURLKey = "FacebookWebURL";
    // Credentials-file entries: the application's key and secret.
    static constexpr std::string_view APIKeyKey = "FacebookAPIKey";
    static constexpr std::string_view APISecretKey = "FacebookAPISecret";
    // Credentials-file entries: the signed-in user's session.
    static constexpr std::string_view SessionKeyKey = "FBSessionKey";
    static constexpr std::string_view SessionSecretKey = "FBSessionSecret";
    static constexpr std::string_view SessionUIDKey = "FBSessionUID";
    static constexpr std::string_view SessionExpiresKey = "FBSessionExpires";
    // At most this many requests run at once; later ones wait their turn. Calls that carry a
    // "call_id" run one at a time, in the order they were sent: two at once could reach the
    // service in the other order (one reusing a warm connection, the other opening a new one),
    // and the service refuses the one whose id no longer grows.
    static constexpr std::size_t maximumRunningRequests = 3;

    // Made with the key and secret of the credentials file; becomes the current session.
    static std::shared_ptr<FBSession> sessionForApplication(std::weak_ptr<FBSessionDelegate> delegate);
    static std::shared_ptr<FBSession> session();
    // Forgets the current session (tests and a fresh home).
    static void resetCurrent();

    FBSession(std::string apiKey, std::string apiSecret, std::weak_ptr<FBSessionDelegate> delegate);

    const std::string& apiKey() const { return apiKey_; }
    const std::string& apiSecret() const { return apiSecret_; }
    const std::string& sessionKey() const { return sessionKey_; }
    const std::string& sessionSecret() const { return sessionSecret_; }
    std::int64_t uid() const { return uid_; }
    bool isConnected() const { return !sessionKey_.empty(); }
    void setDelegate(std::weak_ptr<FBSessionDelegate> delegate) { delegate_ = std::move(delegate); }

    std::string restURL() const;
    std::string videoURL() const;
    std::string webURL() const;

    // A saved sign-in, unless it has expired (an expiry of 0 never does). True when resumed.
    bool resume();
    // The service's answer to getSession: stored, then the delegate hears of the sign-in.
    void beginSession(std::string key, std::string secret, std::int64_t uid, std::int64_t expires);
    // A sign-in abandoned or refused.
    void failLogin();
    void logout();

    // A value for "call_id" greater than every one handed out before in this process, as the
    // service refuses a call whose id does not grow.
    std::string nextCallId();

    // Queues the request; it is connected on the run loop of the thread that sent it.
    void send(std::shared_ptr<FBSessionRequest> request);
    // A request that has finished, failed or been cancelled gives its place to the next; one
    // cancelled while it waited leaves the queue without ever starting.
    void requestDidEnd(const FBSessionRequest& request);

private:
    struct Waiting {
        std::shared_ptr<FBSessionRequest> request;
        std::shared_ptr<platform::RunLoop> loop;
    };
    // Known by address only: a request may be gone by the time its end is told.
    struct Running {
        const FBSessionRequest* request;
        bool carriesCallId;
    };

    void save() const;
    void startWaiting();
    bool mayStart(const FBSessionRequest& request) const;

    std::string apiKey_;
    std::string apiSecret_;
    std::string sessionKey_;
    std::string sessionSecret_;
    std::int64_t uid_ = 0;
    std::int64_t expires_ = 0;
    std::weak_ptr<FBSessionDelegate> delegate_;
    std::mutex queueMutex_;
    std::deque<Waiting> waiting_;
    std::vector<Running> running_;
    std::mutex callIdMutex_;
    std::int64_t lastCallId_ = 0;
};
