/*
 * Keeps one default credential per protection space: session ones in a vector under the recursive
 * mutex, permanent ones as an array of dictionaries under StorageKey in the standard UserDefaults.
 * A look-up tries the session entries first, then the saved array. Setting or removing first drops
 * the space from both places, so the new default replaces any earlier one, then rewrites and
 * synchronizes the saved array only when it changed. Each public method reads the saved array
 * afresh rather than caching it.
 */
#include "Platform/Foundation/HTTPCredentialStorage.h"

#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>

namespace platform {

namespace {

// Flattens a space into exactly the keys spaceFrom reads back; a saved entry is this dictionary
// with User, Password and, when present, Domain added.
Value::Dictionary spaceDictionary(const HTTPProtectionSpace& space)
{
    return {
        { "Host", Value(space.host) },
        { "Port", Value::fromInt(space.port) },
        { "Protocol", Value(space.protocol) },
        { "Realm", Value(space.realm) },
        { "Proxy", Value(space.isProxy) },
        { "Method", Value(space.authenticationMethod) },
    };
}

// Matching compares every field, method and proxy flag included, so a space that differs only in
// realm finds no saved entry.
HTTPProtectionSpace spaceFrom(const Value::Dictionary& entry)
{
    return { entry.get("Host").stringValue(), static_cast<std::uint16_t>(entry.get("Port").intValue()),
        entry.get("Protocol").stringValue(), entry.get("Realm").stringValue(), entry.get("Proxy").boolValue(),
        entry.get("Method").stringValue() };
}

Value::Array savedEntries()
{
    // A missing value reads as an empty array, so the callers need no separate first-run case.
    auto saved = UserDefaults::standard().arrayForKey(HTTPCredentialStorage::StorageKey);
    return saved ? *saved : Value::Array {};
}

// Drops the space's entry from `entries`; true when there was one.
bool eraseSpace(Value::Array& entries, const HTTPProtectionSpace& space)
{
    // Removes every matching entry, not just the first; entries that are not dictionaries stay
    // untouched.
    return std::erase_if(entries, [&](const Value& entry) {
        return entry.dictionary() && spaceFrom(*entry.dictionary()) == space;
    }) > 0;
}

bool save(const Value::Array& entries)
{
    auto& defaults = UserDefaults::standard();
    // An empty array removes the key rather than storing an empty one; either way the result is
    // what synchronize reports.
    if (entries.empty())
        defaults.removeObjectForKey(HTTPCredentialStorage::StorageKey);
    else
        defaults.setObjectForKey(Value(entries), HTTPCredentialStorage::StorageKey);
    return defaults.synchronize();
}

}

HTTPCredentialStorage& HTTPCredentialStorage::shared()
{
    // Never destroyed: a connection's thread may still ask it while the process exits.
    static auto* storage = new HTTPCredentialStorage;
    // A simulated restart (and each test) starts with nothing from the session before.
    static bool registered = (Singletons::registerReset([] { storage->removeSessionCredentials(); }), true);
    (void)registered;
    return *storage;
}

std::optional<HTTPCredentials> HTTPCredentialStorage::defaultCredential(const HTTPProtectionSpace& space)
{
    std::lock_guard lock(mutex_);
    for (const auto& entry : session_) {
        if (entry.space == space)
            return entry.credentials;
    }
    // Session entries win over saved ones for the same space; the first saved match is the one
    // returned.
    for (const auto& value : savedEntries()) {
        auto entry = value.dictionary();
        if (!entry || !(spaceFrom(*entry) == space))
            continue;
        // Domain stays empty unless the saved entry holds a string under Domain.
        HTTPCredentials credentials { entry->get("User").stringValue(), entry->get("Password").stringValue(), {} };
        if (auto domain = entry->get("Domain").string())
            credentials.domain = *domain;
        return credentials;
    }
    return std::nullopt;
}

bool HTTPCredentialStorage::setDefaultCredential(
    const HTTPCredentials& credentials, const HTTPProtectionSpace& space, Persistence persistence)
{
    std::lock_guard lock(mutex_);
    std::erase_if(session_, [&](const Entry& entry) { return entry.space == space; });
    auto entries = savedEntries();
    bool wasSaved = eraseSpace(entries, space);
    if (persistence == Persistence::ForSession) {
        session_.push_back({ space, credentials });
        // A session default rewrites the file only when it had to remove a saved entry for the
        // same space; otherwise nothing is written and it reports success.
        return !wasSaved || save(entries);
    }
    auto entry = spaceDictionary(space);
    entry.set("User", Value(credentials.user));
    entry.set("Password", Value(credentials.password));
    if (credentials.domain)
        entry.set("Domain", Value(*credentials.domain));
    // Since every match was erased above, the array now holds one entry for this space.
    entries.push_back(Value(std::move(entry)));
    return save(entries);
}

bool HTTPCredentialStorage::removeCredential(const HTTPProtectionSpace& space)
{
    std::lock_guard lock(mutex_);
    std::erase_if(session_, [&](const Entry& entry) { return entry.space == space; });
    auto entries = savedEntries();
    // Writes only when a saved entry was removed; a space with none, or with only a session one,
    // returns true without touching the file.
    return !eraseSpace(entries, space) || save(entries);
}

void HTTPCredentialStorage::removeSessionCredentials()
{
    std::lock_guard lock(mutex_);
    session_.clear();
}

}
