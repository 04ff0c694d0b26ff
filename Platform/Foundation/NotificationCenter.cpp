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

NotificationToken NotificationCenter::addObserver(std::string name, const void* object, Handler handler)
{
    auto registration = std::make_shared<NotificationRegistration>(std::move(name), object, std::move(handler));
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [](const auto& known) { return !known->isActive(); });
    registrations_.push_back(registration);
    return NotificationToken(registration);
}

void NotificationCenter::post(std::string name, const void* object, UserInfo userInfo)
{
    std::vector<std::shared_ptr<NotificationRegistration>> receivers;
    {
        std::lock_guard lock(mutex_);
        std::copy_if(registrations_.begin(), registrations_.end(), std::back_inserter(receivers),
            [&](const auto& registration) { return registration->matches(name, object); });
    }
    const Notification notification { std::move(name), object, std::move(userInfo) };
    for (auto& receiver : receivers)
        receiver->deliver(notification);
}

}
