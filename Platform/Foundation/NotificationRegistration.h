#pragma once

#include "Platform/Foundation/Notification.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// One observer of a NotificationCenter, shared by the center and the observer's token.
class NotificationRegistration {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationRegistration(const void* object, Handler handler);

    // The center keeps registrations by name, so only the poster is left to compare.
    bool matches(const void* object) const;
    bool isActive() const;
    // Calls the handler unless the registration was removed first.
    void deliver(const Notification& notification);
    // Once this returns the handler is never called again. A call under way on another thread
    // is waited for; one under way on this thread (the handler removing itself) carries on.
    void remove();

private:
    const void* const object_;
    std::atomic<bool> active_ = true;
    // Held while the handler runs, so that removal from another thread waits for it.
    std::recursive_mutex mutex_;
    std::shared_ptr<Handler> handler_;
};

}
