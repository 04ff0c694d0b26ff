#pragma once

#include <atomic>
#include <mutex>

// One upload request's cancel token and counters, shared by the queue and the request's jobs.
// A stopped request stays stopped: the next request gets a token of its own, so clearing the
// queue's cancel flag for it never lets an old job send. Safe from any thread.
class UploadRequestState {
public:
    explicit UploadRequestState(bool cancelled)
        : cancelled_(cancelled)
    {
    }

    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // Answers whether the request must be told stopped now: it was not cancelled before and no
    // job of it is inside its work.
    bool cancel();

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
    bool claimCancelReport();

    std::atomic<bool> cancelled_;
    mutable std::mutex mutex_;
    int running_ = 0;
    int live_ = 0;
    int cancelledReports_ = 0;
    bool cancelReported_ = false;
};
