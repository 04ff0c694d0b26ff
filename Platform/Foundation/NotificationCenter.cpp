/*
 * Keeps registrations in one list per name under a single mutex and delivers each post to the
 * registrations whose poster filter matches; each registration then decides on its own whether it
 * is still called.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Foundation/NotificationRegistration.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers on other threads may outlive static destruction.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationToken NotificationCenter::addObserver(std::string_view name, const void* object, Handler handler)
{
    auto registration = std::make_shared<NotificationRegistration>(object, std::move(handler));
    std::lock_guard lock(mutex_);
    auto named = registrations_.find(name);
    if (named == registrations_.end())
        named = registrations_.emplace(std::string(name), Registrations {}).first;
    // Removed observers are pruned only here, when the same name gets a new observer, so a list
    // may hold inactive entries until then.
    std::erase_if(named->second, [](const auto& known) { return !known->isActive(); });
    named->second.push_back(registration);
    return NotificationToken(registration);
}

void NotificationCenter::post(std::string_view name, const void* object, UserInfo userInfo)
{
    Registrations receivers;
    {
        std::lock_guard lock(mutex_);
        auto named = registrations_.find(name);
        if (named == registrations_.end())
            return;
        // Receivers are copied under the lock and called after it is released, so a handler may
        // add observers or post without blocking on the mutex; observers added meanwhile are not
        // in this copy.
        std::copy_if(named->second.begin(), named->second.end(), std::back_inserter(receivers),
            [&](const auto& registration) { return registration->matches(object); });
    }
    const Notification notification { name, object, std::move(userInfo) };
    for (auto& receiver : receivers)
        receiver->deliver(notification);
}

}
