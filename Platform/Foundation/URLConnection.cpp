#include "Platform/Foundation/URLConnection.h"

#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPErrorCategories.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLLoadScheduler.h"
#include "Platform/Foundation/URLLoader.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

// How long the process's exit waits for the threads of the connections it cancels.
constexpr auto exitPatience = std::chrono::seconds(2);
// Long enough for the next of a run of requests (an upload's pieces) to find the thread still there.
constexpr double idleThreadSeconds = 5;

// The connections waiting for a thread or at work on one. A thread still running while the process exits meets
// the static objects it uses (the error categories among them) being destroyed under it, so the
// exit cancels them all and waits a moment for their threads. Never destroyed itself, for a
// thread that outlives the wait.
struct RunningConnections {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<const URLConnection*, std::shared_ptr<HTTPCancellation>> cancellations;
};

RunningConnections& runningConnections()
{
    static auto* running = new RunningConnections;
    return *running;
}

void cancelRunningConnectionsAtExit()
{
    auto& running = runningConnections();
    std::unique_lock lock(running.mutex);
    for (auto& [connection, cancellation] : running.cancellations)
        cancellation->cancel();
    running.ended.wait_for(lock, exitPatience, [&] { return running.cancellations.empty(); });
}

// Static objects made before the exit handler is registered are destroyed after it has run.
std::string& extraAuthority();

// Never destroyed: its threads may still be at work while the process exits.
URLLoadScheduler& loadScheduler()
{
    static auto* scheduler = new URLLoadScheduler(
        "URL connection", URLConnection::maximumRunningLoads, URLConnection::maximumLoadsPerHost, idleThreadSeconds);
    return *scheduler;
}

void prepareForExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        makeHTTPErrorCategories();
        (void)extraAuthority();
        std::atexit(cancelRunningConnectionsAtExit);
    });
}

std::mutex authorityMutex;
// Never destroyed: a connection's thread may still read it while the process exits.
std::string& extraAuthority()
{
    static auto* file = new std::string;
    return *file;
}

}

void URLConnection::setExtraTrustedCertificateAuthority(std::string pemFile)
{
    std::lock_guard lock(authorityMutex);
    extraAuthority() = std::move(pemFile);
}

std::string URLConnection::extraTrustedCertificateAuthority()
{
    std::lock_guard lock(authorityMutex);
    return extraAuthority();
}

std::shared_ptr<URLConnection> URLConnection::create(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate)
{
    return std::shared_ptr<URLConnection>(new URLConnection(std::move(request), std::move(delegate)));
}

URLConnection::URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate)
    : request_(std::move(request))
    , delegate_(std::move(delegate))
    , cancellation_(std::make_shared<HTTPCancellation>())
{
}

URLConnection::~URLConnection() = default;

void URLConnection::start()
{
    if (started_.exchange(true))
        return;
    origin_ = RunLoop::current().handle();
    running_ = true;
    prepareForExit();
    {
        auto& running = runningConnections();
        std::lock_guard lock(running.mutex);
        running.cancellations.emplace(this, cancellation_);
    }
    auto self = shared_from_this();
    auto ticket = loadScheduler().add({ request_.url.origin(), request_.timeoutInterval,
        [self](double secondsLeft) {
            URLLoader loader(*self, self->request_, self->cancellation_, secondsLeft);
            loader.run();
            self->stopRunning();
            return loader.answered();
        },
        [self](int code) { self->failUnloaded(code); } });
    ticket_ = ticket;
    // A cancel from another thread that came before the ticket did could not withdraw the load.
    if (cancellation_->isCancelled() && loadScheduler().withdraw(ticket))
        stopRunning();
}

void URLConnection::failUnloaded(int code)
{
    // Told as any other failure is: later, on the starting thread's loop.
    stopRunning();
    deliver(
        [code](URLConnection& connection, URLConnectionDelegate& delegate) {
            delegate.connectionDidFailWithError(connection, URLError::withCode(code));
        },
        Ending::Yes);
}

void URLConnection::stopRunning()
{
    running_ = false;
    auto& running = runningConnections();
    std::lock_guard lock(running.mutex);
    running.cancellations.erase(this);
    running.ended.notify_all();
}

void URLConnection::cancel()
{
    ended_ = true;
    cancellation_->cancel();
    // A load still waiting for a thread ends now, not when a thread would have taken it.
    if (auto ticket = ticket_.load(); ticket != 0 && loadScheduler().withdraw(ticket))
        stopRunning();
}

void URLConnection::deliver(Event event, Ending ending, std::function<void()> dropped)
{
    origin_->post([self = shared_from_this(), event = std::move(event), ending, dropped = std::move(dropped)] {
        auto delegate = self->delegate_.lock();
        if (self->ended_ || !delegate) {
            if (dropped)
                dropped();
            return;
        }
        if (ending == Ending::Yes)
            self->ended_ = true;
        event(*self, *delegate);
    });
}

void URLConnection::deliverData(std::string data)
{
    // Counts the piece until its event has run or been dropped, however the loop lets go of it.
    struct Undelivered {
        std::shared_ptr<URLConnection> connection;
        std::uint64_t count;
        ~Undelivered() { connection->takeDelivered(count); }
    };
    {
        std::lock_guard lock(undeliveredMutex_);
        undelivered_ += data.size();
    }
    std::shared_ptr<Undelivered> piece(new Undelivered { shared_from_this(), data.size() });
    deliver([data = std::move(data), piece](URLConnection& connection, URLConnectionDelegate& delegate) {
        delegate.connectionDidReceiveData(connection, data);
    });
}

void URLConnection::takeDelivered(std::uint64_t count)
{
    {
        std::lock_guard lock(undeliveredMutex_);
        undelivered_ -= count;
    }
    delivered_.notify_all();
}

bool URLConnection::waitForDelegate()
{
    auto wake = [this] {
        std::lock_guard lock(undeliveredMutex_);
        delivered_.notify_all();
    };
    auto cancelId = cancellation_->attach(wake);
    {
        std::unique_lock lock(undeliveredMutex_);
        waitingForDelegate_ = undelivered_ >= maxUndeliveredBytes;
        // The loop checks now and then whether the starting thread is gone (its events with it).
        while (undelivered_ >= maxUndeliveredBytes && !cancellation_->isCancelled() && !origin_->hasEnded())
            delivered_.wait_for(lock, std::chrono::seconds(1));
        waitingForDelegate_ = false;
    }
    cancellation_->detach(cancelId);
    return !cancellation_->isCancelled() && !origin_->hasEnded();
}

std::uint64_t URLConnection::undeliveredBytes() const
{
    std::lock_guard lock(undeliveredMutex_);
    return undelivered_;
}

bool URLConnection::isWaitingForDelegate() const
{
    std::lock_guard lock(undeliveredMutex_);
    return waitingForDelegate_;
}

}
