#include "Clients/GDataServiceTicket.h"

void GDataServiceTicket::cancel()
{
    std::shared_ptr<GDataCall> call;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        call = std::move(call_);
    }
    if (call)
        call->cancel();
}

void GDataServiceTicket::startCall(
    platform::URLRequest request, GDataCall::Completion completion, GDataCall::Progress progress)
{
    // Under the lock, so that a cancel either comes first and nothing starts, or finds the call.
    std::lock_guard lock(mutex_);
    if (cancelled_)
        return;
    call_ = GDataCall::start(std::move(request), std::move(completion), std::move(progress));
}
