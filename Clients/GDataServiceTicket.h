#pragma once

#include <memory>

class GDataCall;

// A running operation of the Google Data service (a sign-in, a feed read across its pages, an
// insert, an upload in pieces): cancelling it stops the exchange under way, and nothing more is
// reported. Used on the thread that started it.
class GDataServiceTicket {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // The exchange the operation waits on now.
    void setCall(std::shared_ptr<GDataCall> call) { call_ = std::move(call); }

private:
    std::shared_ptr<GDataCall> call_;
    bool cancelled_ = false;
};
