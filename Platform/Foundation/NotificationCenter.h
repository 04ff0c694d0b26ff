#pragma once

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/NotificationToken.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class NotificationRegistration;

// Names observers and tells them of posts. A post reaches its observers one after the other on
// the posting thread, before post returns, in the order they registered; observers added during
// a post hear from the next one, and an observer removed during a post (itself or another) is
// not called after its removal. A post copies neither its name nor the list of names: observers
// are found by the name as given.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Hears every post of `name`, from `object` only unless that is null; until the token ends.
    [[nodiscard]] NotificationToken addObserver(std::string_view name, const void* object, Handler handler);
    void post(std::string_view name, const void* object = nullptr, UserInfo userInfo = {});

private:
    using Registrations = std::vector<std::shared_ptr<NotificationRegistration>>;

    std::mutex mutex_;
    // By name, each list in the order of registration.
    std::map<std::string, Registrations, std::less<>> registrations_;
};

}
