/*
 * Keeps two process-wide stores of credentials, one for servers and one for proxies, each a list
 * of entries guarded by a recursive mutex. find searches twice, by exact URL and then by origin,
 * with the same realm filter both times. store drops any entry holding the same credentials before
 * appending. apply forgets an entry whose challenge no longer applies. The mutex is recursive
 * because store and apply call remove while already holding it.
 */
#include "KLQSessionCredentials.h"

#include <algorithm>

KLQSessionCredentials& KLQSessionCredentials::servers()
{
    static KLQSessionCredentials store;
    return store;
}

KLQSessionCredentials& KLQSessionCredentials::proxies()
{
    static KLQSessionCredentials store;
    return store;
}

std::optional<KLQSessionCredentials::Entry> KLQSessionCredentials::find(
    const std::string& url, const platform::HTTPOrigin& origin, const std::optional<std::string>& realm) const
{
    std::lock_guard lock(mutex_);
    auto qualifies = [&](const Entry& entry) { return !realm || entry.realm.empty() || entry.realm == *realm; };
    for (const auto& entry : entries_) {
        // An empty URL never matches in this pass, so proxy entries, whose URL is empty, are found
        // only by origin below.
        if (!url.empty() && entry.url == url && qualifies(entry))
            return entry;
    }
    for (const auto& entry : entries_) {
        if (entry.origin == origin && qualifies(entry))
            return entry;
    }
    return std::nullopt;
}

void KLQSessionCredentials::store(Entry entry)
{
    std::lock_guard lock(mutex_);
    remove(entry.credentials);
    entries_.push_back(std::move(entry));
}

void KLQSessionCredentials::remove(const platform::HTTPCredentials& credentials)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.credentials == credentials; });
}

bool KLQSessionCredentials::apply(const Entry& entry, platform::HTTPRequestMessage& message)
{
    std::lock_guard lock(mutex_);
    if (entry.authentication && entry.authentication->applyCredentials(entry.credentials, message))
        return true;
    remove(entry.credentials);
    return false;
}

void KLQSessionCredentials::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}
