#pragma once

#include "Platform/Foundation/URLRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class HTTPCancellation;
class RunLoop;
class URLConnectionDelegate;
class URLLoader;

// An asynchronous HTTP(S) exchange for the web view, the web image search and the service
// clients. The work runs on a thread of its own; every event reaches the delegate on the run loop
// of the thread that called start. Redirects are followed (up to 16), cookies go through the
// shared jar, and 401 and 407 challenges go to the delegate. Credentials, whether from the request's
// header fields or from a challenge, only ever go to the origin they were meant for and never over
// plain http after https.
//
// cancel() ends everything: on the starting thread no event comes after it returns (from another
// thread, none after the event under way). The connection keeps itself alive until its work ends.
class URLConnection : public std::enable_shared_from_this<URLConnection> {
public:
    static std::shared_ptr<URLConnection> create(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // A PEM file of one more certificate authority that every URL connection trusts besides the
    // system's (tests and the simulator's mock servers use it). Peers are verified in every case.
    static void setExtraTrustedCertificateAuthority(std::string pemFile);
    static std::string extraTrustedCertificateAuthority();

    // Once; later calls do nothing.
    void start();
    void cancel();

    const URLRequest& originalRequest() const { return request_; }
    // Its thread is still at work (a cancelled connection's thread ends soon after the cancel).
    bool isRunning() const { return running_; }

private:
    friend class URLLoader;
    enum class Ending { No, Yes };
    using Event = std::function<void(URLConnection&, URLConnectionDelegate&)>;

    URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
    // Queues `event` for the delegate on the starting thread's loop. After a cancel or the last
    // event, or with the delegate gone, it is dropped and `dropped` runs instead.
    void deliver(Event event, Ending ending = Ending::No, std::function<void()> dropped = {});

    URLRequest request_;
    std::weak_ptr<URLConnectionDelegate> delegate_;
    std::shared_ptr<RunLoop> origin_;
    std::shared_ptr<HTTPCancellation> cancellation_;
    std::atomic<bool> started_ = false;
    std::atomic<bool> running_ = false;
    // Set on the starting thread's loop: by cancel, or by delivering the last event.
    std::atomic<bool> ended_ = false;
};

}
