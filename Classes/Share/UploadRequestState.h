#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

// One upload request's cancel token and counters, shared by the queue and the request's jobs.
// A stopped request stays stopped: the next request gets a token of its own, so clearing the
// queue's cancel flag for it never lets an old job send. Safe from any thread.
//
// The request stops when the share screen says so or at its first failure, on the thread that
// stops it: a job's service must not send its next step while the failure waits for the main
// thread to hear of it.
class UploadRequestState {
public:
    using StopHook = std::function<void()>;

    explicit UploadRequestState(bool cancelled)
        : cancelled_(cancelled)
    {
    }

    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // The share screen's stop. Answers whether the request must be told stopped now: it was not
    // stopped before and no job of it is inside its work.
    bool cancel();
    // A job's failure. Answers whether it is the request's first, which the share screen hears;
    // later ones, and any after the screen's stop, change nothing.
    bool fail();
    bool isStoppedByScreen() const { return stoppedByScreen_.load(std::memory_order_acquire); }

    // What a job runs, on the stopping thread, to keep its service from sending another step;
    // run at once when the request is stopped already. The key forgets it.
    int addStopHook(StopHook hook);
    void removeStopHook(int key);

    // A job entered or left its work; leaving answers whether that was the last job of a stopped
    // request, which is then told stopped (once).
    void jobBegan();
    bool jobReturned();

    // Counters of the reports, kept for the queue's own bookkeeping.
    void countStart();
    void countEnd();
    void countCancellation();
    int liveCount() const;
    int cancelledCount() const;

private:
    // Answers whether this call stopped the request.
    bool stop();
    bool claimCancelReport();

    std::atomic<bool> cancelled_;
    std::atomic<bool> stoppedByScreen_ = false;
    mutable std::mutex mutex_;
    std::map<int, StopHook> stopHooks_;
    int nextHookKey_ = 1;
    int running_ = 0;
    int live_ = 0;
    int cancelledReports_ = 0;
    bool cancelReported_ = false;
};
