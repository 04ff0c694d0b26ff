#pragma once

#include "Clients/GDataCall.h"

#include <atomic>
#include <memory>
#include <mutex>

// A running operation of the Google Data service (a sign-in, a feed read across its pages, an
// insert, an upload in pieces): cancelling it stops the exchange under way, and nothing more is
// reported or sent. The operation runs on the thread that started it; cancel comes from any thread,
// and an exchange the operation would start after it is never started.
class GDataServiceTicket {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Starts the exchange the operation waits on now, unless the operation was cancelled (then
    // nothing is sent and `completion` never comes).
    void startCall(platform::URLRequest request, GDataCall::Completion completion, GDataCall::Progress progress = {});

private:
    std::mutex mutex_;
    std::shared_ptr<GDataCall> call_;
    std::atomic<bool> cancelled_ = false;
};
