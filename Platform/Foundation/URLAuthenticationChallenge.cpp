/*
 * Each answer method builds a Reply and hands it to answer. answer stores it in the Slot that all
 * copies share. reply and setAnswered read and set that same slot under its mutex.
 */
#include "Platform/Foundation/URLAuthenticationChallenge.h"

namespace platform {

URLAuthenticationChallenge::URLAuthenticationChallenge(HTTPProtectionSpace space, int previousFailureCount,
    std::optional<HTTPCredentials> proposedCredential, URLResponse failureResponse)
    : space_(std::move(space))
    , previousFailureCount_(previousFailureCount)
    , proposedCredential_(std::move(proposedCredential))
    , failureResponse_(std::move(failureResponse))
{
}

void URLAuthenticationChallenge::useCredential(
    const HTTPCredentials& credentials, std::optional<HTTPCredentialStorage::Persistence> persistence)
{
    answer({ Answer::UseCredential, credentials, persistence });
}

void URLAuthenticationChallenge::continueWithoutCredential()
{
    answer({ Answer::ContinueWithoutCredential, {}, std::nullopt });
}

void URLAuthenticationChallenge::cancel()
{
    answer({ Answer::Cancel, {}, std::nullopt });
}

std::optional<URLAuthenticationChallenge::Reply> URLAuthenticationChallenge::reply() const
{
    std::lock_guard lock(slot_->mutex);
    return slot_->reply;
}

void URLAuthenticationChallenge::setAnswered(std::function<void()> answered)
{
    std::lock_guard lock(slot_->mutex);
    slot_->answered = std::move(answered);
}

// Only the first answer is kept; later ones return without calling back. The callback is copied
// under the lock and run after the lock is released, so it may call reply() without deadlocking on
// the non-recursive mutex.
void URLAuthenticationChallenge::answer(Reply reply)
{
    std::function<void()> answered;
    {
        std::lock_guard lock(slot_->mutex);
        if (slot_->reply)
            return;
        slot_->reply = std::move(reply);
        answered = slot_->answered;
    }
    if (answered)
        answered();
}

}
