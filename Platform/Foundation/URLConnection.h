#pragma once

#include "Platform/Foundation/URLRequest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class HTTPCancellation;
class RunLoop;
class URLConnectionDelegate;
class URLLoader;

// An asynchronous HTTP(S) exchange for the web view, the web image search and the service
// clients. The work runs on one of a few threads that every connection shares, at most
// maximumRunningLoads at once and maximumLoadsPerHost of them to one origin (later connections
// wait their turn; see URLLoadScheduler); every event reaches the delegate on the run loop of the
// thread that called start. The time a connection waits counts toward its request's time-out: when
// that passes first, it fails with URLError::timedOut, as a stalled step does. When no thread can
// be had at all, the connection fails with URLError::resourceUnavailable. Redirects are followed (up
// to 16), cookies go through the shared jar, and 401 and 407 challenges go to the delegate. Credentials, whether from
// the request's header fields or from a challenge, only ever go to the origin they were meant for and never over plain
// http after https.
//
// cancel() ends everything: on the starting thread no event comes after it returns (from another
// thread, none after the event under way). The connection keeps itself alive until its work ends.
//
// The body goes to the delegate as fast as the delegate takes it, not as fast as the peer sends:
// while more than maxUndeliveredBytes wait for the starting thread, reading stops.
class URLConnection : public std::enable_shared_from_this<URLConnection> {
public:
    static constexpr std::uint64_t maxUndeliveredBytes = 1 << 20;
    static constexpr int maximumRunningLoads = 16;
    // About what browsers keep open to one host.
    static constexpr int maximumLoadsPerHost = 6;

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
    // Its work is waiting for a thread or under way (a cancelled connection's ends soon after the
    // cancel).
    bool isRunning() const { return running_; }
    // Body bytes received and not yet handed to the delegate (or dropped).
    std::uint64_t undeliveredBytes() const;
    // Reading has stopped until the delegate has taken some of them.
    bool isWaitingForDelegate() const;

private:
    friend class URLLoader;
    enum class Ending { No, Yes };
    using Event = std::function<void(URLConnection&, URLConnectionDelegate&)>;

    URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
    // Queues `event` for the delegate on the starting thread's loop. After a cancel or the last
    // event, or with the delegate gone, it is dropped and `dropped` runs instead.
    void deliver(Event event, Ending ending = Ending::No, std::function<void()> dropped = {});
    // Queues a body piece, counted as undelivered until it is handed over or dropped.
    void deliverData(std::string data);
    // On the loader's thread: waits while too much is undelivered. False when the connection was
    // cancelled or the starting thread is gone meanwhile.
    bool waitForDelegate();
    void takeDelivered(std::uint64_t count);
    void stopRunning();
    // Ends a connection that no thread took (none could be had, or its time-out passed first).
    void failUnloaded(int urlErrorCode);

    URLRequest request_;
    std::weak_ptr<URLConnectionDelegate> delegate_;
    std::shared_ptr<RunLoop> origin_;
    std::shared_ptr<HTTPCancellation> cancellation_;
    std::atomic<bool> started_ = false;
    // Its place with the scheduler, once start has one; 0 before.
    std::atomic<std::uint64_t> ticket_ = 0;
    std::atomic<bool> running_ = false;
    // Set on the starting thread's loop: by cancel, or by delivering the last event.
    std::atomic<bool> ended_ = false;
    mutable std::mutex undeliveredMutex_;
    std::condition_variable delivered_;
    std::uint64_t undelivered_ = 0;
    bool waitingForDelegate_ = false;
};

}
