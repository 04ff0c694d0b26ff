/*
 * Shares one registration and removes it when the token is destroyed or assigned over, so an
 * observer lasts as long as its token holds it.
 */
#include "Platform/Foundation/NotificationToken.h"

#include "Platform/Foundation/NotificationRegistration.h"

#include <utility>

namespace platform {

NotificationToken::NotificationToken(std::shared_ptr<NotificationRegistration> registration)
    : registration_(std::move(registration))
{
}

NotificationToken::~NotificationToken()
{
    remove();
}

NotificationToken& NotificationToken::operator=(NotificationToken&& other) noexcept
{
    if (this != &other) {
        remove();
        registration_ = std::move(other.registration_);
    }
    return *this;
}

void NotificationToken::remove()
{
    // Exchanging to null makes a second call, or one on a moved-from token, do nothing.
    if (auto registration = std::exchange(registration_, nullptr))
        registration->remove();
}

}
