/*
 * Registers the requests at work so the exit can stop them. add hands out a token for each weak
 * reference and remove drops it and wakes any waiter. stopAll takes strong references to the live
 * requests, stops them outside the lock, releases them, and waits for the map to empty.
 */
#include "KLQRunningRequests.h"

#include "KLQHTTPRequest.h"

#include <vector>

KLQRunningRequests& KLQRunningRequests::shared()
{
    static auto* running = new KLQRunningRequests;
    return *running;
}

std::uint64_t KLQRunningRequests::add(std::weak_ptr<KLQHTTPRequest> request)
{
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and rise, so one is never handed out twice.
    auto token = nextToken_++;
    requests_.emplace(token, std::move(request));
    return token;
}

void KLQRunningRequests::remove(std::uint64_t token)
{
    std::lock_guard lock(mutex_);
    requests_.erase(token);
    ended_.notify_all();
}

bool KLQRunningRequests::stopAll(std::chrono::milliseconds patience)
{
    std::vector<std::shared_ptr<KLQHTTPRequest>> underWay;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, request] : requests_) {
            // A request already destroyed is not stopped, but its token stays until its thread
            // removes it, and the wait counts it.
            if (auto alive = request.lock())
                underWay.push_back(std::move(alive));
        }
    }
    // Stopped outside our lock: a request's thread removes itself under it.
    for (const auto& request : underWay)
        request->stopAtExit();
    // Our references go before the wait, so the request's thread holds the last ones and can let
    // go.
    underWay.clear();
    std::unique_lock lock(mutex_);
    // False when `patience` runs out with any token still registered.
    return ended_.wait_for(lock, patience, [this] { return requests_.empty(); });
}
