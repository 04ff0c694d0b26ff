#include "Classes/Share/UploadRequestState.h"

bool UploadRequestState::cancel()
{
    if (cancelled_.exchange(true, std::memory_order_acq_rel))
        return false;
    std::lock_guard lock(mutex_);
    return running_ == 0 && claimCancelReport();
}

void UploadRequestState::jobBegan()
{
    std::lock_guard lock(mutex_);
    ++running_;
}

bool UploadRequestState::jobReturned()
{
    std::lock_guard lock(mutex_);
    --running_;
    return running_ == 0 && isCancelled() && claimCancelReport();
}

bool UploadRequestState::claimCancelReport()
{
    if (cancelReported_)
        return false;
    cancelReported_ = true;
    return true;
}

void UploadRequestState::countStart()
{
    std::lock_guard lock(mutex_);
    ++live_;
}

void UploadRequestState::countEnd()
{
    std::lock_guard lock(mutex_);
    if (live_ > 0)
        --live_;
}

void UploadRequestState::countCancellation()
{
    std::lock_guard lock(mutex_);
    ++cancelledReports_;
}

int UploadRequestState::liveCount() const
{
    std::lock_guard lock(mutex_);
    return live_;
}

int UploadRequestState::cancelledCount() const
{
    std::lock_guard lock(mutex_);
    return cancelledReports_;
}
