#pragma once

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/NotificationToken.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class NotificationRegistration;

// Names observers and tells them of posts. A post reaches its observers one after the other on
// the posting thread, before post returns, in the order they registered; observers added during
// a post hear from the next one, and an observer removed during a post (itself or another) is
// not called after its removal.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Hears every post of `name`, from `object` only unless that is null; until the token ends.
    [[nodiscard]] NotificationToken addObserver(std::string name, const void* object, Handler handler);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {});

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<NotificationRegistration>> registrations_;
};

}
