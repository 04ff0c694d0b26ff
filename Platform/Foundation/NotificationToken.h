#pragma once

#include <memory>

namespace platform {

class NotificationRegistration;

// Keeps one observer registered with a NotificationCenter; the observer ends with its token.
class NotificationToken {
public:
    NotificationToken() = default;
    explicit NotificationToken(std::shared_ptr<NotificationRegistration> registration);
    ~NotificationToken();
    NotificationToken(NotificationToken&& other) noexcept = default;
    NotificationToken& operator=(NotificationToken&& other) noexcept;
    NotificationToken(const NotificationToken&) = delete;
    NotificationToken& operator=(const NotificationToken&) = delete;

    // Safe from any thread and from inside the observer itself (see NotificationRegistration).
    void remove();

private:
    std::shared_ptr<NotificationRegistration> registration_;
};

}
