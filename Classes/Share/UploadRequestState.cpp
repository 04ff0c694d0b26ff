/*
 * Holds one upload request's stop state. stop sets cancelled_ once and runs the registered hooks,
 * and both cancel and fail go through it. jobBegan and jobReturned count the jobs inside their
 * work, so the screen's stop is reported once: by cancel when nothing runs, otherwise by the last
 * jobReturned.
 */
#include "Classes/Share/UploadRequestState.h"

#include <vector>

bool UploadRequestState::cancel()
{
    // Set before stopping, so anything that sees the request stopped can tell it was the screen,
    // even when a failure stopped it first.
    stoppedByScreen_.store(true, std::memory_order_release);
    if (!stop())
        return false;
    std::lock_guard lock(mutex_);
    return running_ == 0 && claimCancelReport();
}

bool UploadRequestState::fail()
{
    return stop();
}

bool UploadRequestState::stop()
{
    // The exchange lets only one caller run the hooks; a later cancel or fail returns false.
    if (cancelled_.exchange(true, std::memory_order_acq_rel))
        return false;
    std::vector<StopHook> hooks;
    {
        std::lock_guard lock(mutex_);
        for (auto& [key, hook] : stopHooks_)
            hooks.push_back(std::move(hook));
        stopHooks_.clear();
    }
    // Outside the lock: a hook takes its service's own locks.
    for (const auto& hook : hooks)
        hook();
    return true;
}

int UploadRequestState::addStopHook(StopHook hook)
{
    {
        std::lock_guard lock(mutex_);
        // The check is under the lock, so each hook runs exactly once: moved out by stop, or run
        // here because the request is already stopped.
        if (!isCancelled()) {
            stopHooks_.emplace(nextHookKey_, std::move(hook));
            return nextHookKey_++;
        }
    }
    hook();
    // Key 0 names no stored hook, since keys start at 1, so removing it erases nothing.
    return 0;
}

void UploadRequestState::removeStopHook(int key)
{
    std::lock_guard lock(mutex_);
    stopHooks_.erase(key);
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
    // claimCancelReport runs under the lock, so cancel and the last job cannot both report the
    // stop.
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
    // live_ never drops below zero, even when ends outnumber starts.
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
