#pragma once

#include "Platform/Foundation/HTTPCredentialStorage.h"
#include "Platform/Foundation/HTTPCredentials.h"
#include "Platform/Foundation/HTTPProtectionSpace.h"
#include "Platform/Foundation/URLResponse.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// A server's or proxy's demand for credentials, handed to a URL connection's delegate. The
// delegate answers once, now or later (after asking the user): with credentials, without them
// (the challenging answer is then delivered as it is), or by cancelling the connection. Copies
// share the answer.
class URLAuthenticationChallenge {
public:
    enum class Answer { UseCredential, ContinueWithoutCredential, Cancel };

    URLAuthenticationChallenge(HTTPProtectionSpace space, int previousFailureCount,
        std::optional<HTTPCredentials> proposedCredential, URLResponse failureResponse);

    const HTTPProtectionSpace& protectionSpace() const { return space_; }
    // How many credentials for this space were already turned down on this connection.
    int previousFailureCount() const { return previousFailureCount_; }
    // What the credential store holds for the space.
    const std::optional<HTTPCredentials>& proposedCredential() const { return proposedCredential_; }
    const URLResponse& failureResponse() const { return failureResponse_; }

    // With a persistence, the credentials are stored once the server accepts them.
    void useCredential(const HTTPCredentials& credentials,
        std::optional<HTTPCredentialStorage::Persistence> persistence = std::nullopt);
    void continueWithoutCredential();
    void cancel();

    // For the connection: the answer, once given. Safe from any thread.
    struct Reply {
        Answer answer = Answer::ContinueWithoutCredential;
        HTTPCredentials credentials;
        std::optional<HTTPCredentialStorage::Persistence> persistence;
    };
    std::optional<Reply> reply() const;
    // Called when an answer arrives (the connection waits on it); the first answer stands.
    void setAnswered(std::function<void()> answered);

private:
    struct Slot {
        std::mutex mutex;
        std::optional<Reply> reply;
        std::function<void()> answered;
    };
    void answer(Reply reply);

    HTTPProtectionSpace space_;
    int previousFailureCount_ = 0;
    std::optional<HTTPCredentials> proposedCredential_;
    URLResponse failureResponse_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}
