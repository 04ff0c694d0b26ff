#pragma once

#include "Platform/Foundation/HTTPCredentials.h"
#include "Platform/Foundation/HTTPProtectionSpace.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// The process's store of credentials by protection space, one default per space. Permanent ones
// live in the application's private credentials file (mode 0600, see UserDefaults) and outlive the
// process; session ones only in memory. Nothing here is ever logged.
//
// Every member is safe to call from any thread.
class HTTPCredentialStorage {
public:
    enum class Persistence { ForSession, Permanent };
    // The settings key of the permanent ones.
    static constexpr std::string_view StorageKey = "HTTPCredentials";

    static HTTPCredentialStorage& shared();

    std::optional<HTTPCredentials> defaultCredential(const HTTPProtectionSpace& space);
    // Replaces the space's default; false when a permanent one could not be written (the previous
    // file then stays as it was).
    [[nodiscard]] bool setDefaultCredential(
        const HTTPCredentials& credentials, const HTTPProtectionSpace& space, Persistence persistence);
    // Removes the space's default, wherever it is kept; false when a write failed.
    [[nodiscard]] bool removeCredential(const HTTPProtectionSpace& space);
    // Forgets the session ones (tests, and the end of a session).
    void removeSessionCredentials();

private:
    struct Entry {
        HTTPProtectionSpace space;
        HTTPCredentials credentials;
    };

    std::recursive_mutex mutex_;
    std::vector<Entry> session_;
};

}
