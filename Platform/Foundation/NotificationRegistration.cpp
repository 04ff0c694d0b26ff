/*
 * Guards one handler so that delivery and removal exclude each other across threads, while a
 * handler on its own thread may still remove itself.
 */
#include "Platform/Foundation/NotificationRegistration.h"

namespace platform {

NotificationRegistration::NotificationRegistration(const void* object, Handler handler)
    : object_(object)
    , handler_(std::make_shared<Handler>(std::move(handler)))
{
}

bool NotificationRegistration::matches(const void* object) const
{
    return !object_ || object == object_;
}

bool NotificationRegistration::isActive() const
{
    return active_.load(std::memory_order_acquire);
}

void NotificationRegistration::deliver(const Notification& notification)
{
    std::lock_guard lock(mutex_);
    if (!isActive())
        return;
    // A copy, so that a handler that removes itself is not destroyed while it runs.
    auto handler = handler_;
    (*handler)(notification);
}

void NotificationRegistration::remove()
{
    // Cleared first, so a delivery that takes the lock after this sees it inactive; the moved-out
    // handler is destroyed when remove returns, after the lock is released.
    active_.store(false, std::memory_order_release);
    std::shared_ptr<Handler> handler;
    {
        std::lock_guard lock(mutex_);
        handler = std::move(handler_);
    }
}

}
