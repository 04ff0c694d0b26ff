#pragma once

#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/HTTPClientConnection.h"
#include "Platform/Foundation/HTTPCredentials.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Credentials that servers and proxies accepted during this run of the process, so that later
// requests to the same place send them before being asked.
class KLQSessionCredentials {
public:
    struct Entry {
        std::string url; // for a proxy: empty
        platform::HTTPOrigin origin; // for a proxy: its host and port
        platform::HTTPCredentials credentials;
        std::string scheme;
        std::string realm;
        // The answered challenge, when the entry was stored after one; absent after plain Basic.
        std::shared_ptr<platform::HTTPAuthentication> authentication;
    };

    static KLQSessionCredentials& servers();
    static KLQSessionCredentials& proxies();

    // An entry for exactly this URL first, then one for its scheme, host and port; an entry with
    // a realm qualifies only when `realm` is unknown (nullopt) or the same.
    std::optional<Entry> find(
        const std::string& url, const platform::HTTPOrigin& origin, const std::optional<std::string>& realm) const;
    // Replaces an entry with the same credentials.
    void store(Entry entry);
    void remove(const platform::HTTPCredentials& credentials);
    // Puts the entry's answered challenge on `message` before it is asked again. Requests on
    // several threads share the object (a Digest nonce count), so it is used under the lock; an
    // entry that can no longer be applied is forgotten.
    bool apply(const Entry& entry, platform::HTTPRequestMessage& message);
    void clear();

private:
    mutable std::recursive_mutex mutex_;
    std::vector<Entry> entries_;
};
