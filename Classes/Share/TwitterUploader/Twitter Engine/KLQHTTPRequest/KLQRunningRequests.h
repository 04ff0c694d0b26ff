#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class KLQHTTPRequest;

// The requests at work on a thread: their own, or the caller's for a synchronous one. A thread
// still at work while the process exits would meet the static objects it uses being destroyed
// under it, so the exit stops every request under way and waits a moment for their threads
// before those objects go.
class KLQRunningRequests {
public:
    // Never destroyed: a thread may outlive the exit's wait.
    static KLQRunningRequests& shared();

    // Answers the token that removes it.
    std::uint64_t add(std::weak_ptr<KLQHTTPRequest> request);
    // Called by the request's thread once it has let go of the request.
    void remove(std::uint64_t token);
    // Stops every request under way, none of them reporting it, and waits until their threads have
    // let go of them or `patience` is over; answers whether they all had.
    [[nodiscard]] bool stopAll(std::chrono::milliseconds patience);

private:
    KLQRunningRequests() = default;

    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<std::uint64_t, std::weak_ptr<KLQHTTPRequest>> requests_;
    std::uint64_t nextToken_ = 1;
};
