/*
 * Holds a cancel flag and stop callbacks keyed by id under one mutex; cancel runs each callback
 * once, and attach runs a new one at once when already cancelled.
 */
#include "Platform/Foundation/HTTPCancellation.h"

namespace platform {

void HTTPCancellation::cancel()
{
    std::lock_guard lock(mutex_);
    if (cancelled_)
        return;
    cancelled_ = true;
    // Callbacks run while the mutex is held, so a stop must not call attach, detach or isCancelled
    // on this object.
    for (auto& [id, stop] : stops_)
        stop();
}

bool HTTPCancellation::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

int HTTPCancellation::attach(std::function<void()> stop)
{
    std::lock_guard lock(mutex_);
    if (cancelled_)
        stop();
    stops_.emplace(++nextId_, std::move(stop));
    return nextId_;
}

void HTTPCancellation::detach(int id)
{
    std::lock_guard lock(mutex_);
    stops_.erase(id);
}

}
