#include "Platform/Foundation/HTTPCookieStorage.h"

#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/URL.h"

#include <algorithm>

namespace platform {

namespace {

// A server that sets cookies without end fills no more than this for its domain; the oldest go.
constexpr std::size_t maxCookiesPerDomain = 50;

bool sameCookie(const HTTPCookie& a, const HTTPCookie& b)
{
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}

HTTPCookieStorage& HTTPCookieStorage::shared()
{
    static HTTPCookieStorage storage;
    // A simulated restart (and each test) starts with nothing from the session before.
    static bool registered = (Singletons::registerReset([] { storage.removeAllCookies(); }), true);
    (void)registered;
    return storage;
}

void HTTPCookieStorage::setCookiesFromResponse(const HeaderFields& headerFields, const URL& url)
{
    auto now = std::chrono::system_clock::now();
    for (const auto& [name, value] : headerFields) {
        if (!httptext::equalsIgnoringCase(name, "Set-Cookie"))
            continue;
        if (auto cookie = HTTPCookie::parse(value, url, now))
            setCookie(*cookie);
    }
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie)
{
    std::lock_guard lock(mutex_);
    auto now = std::chrono::system_clock::now();
    auto old = std::find_if(
        cookies_.begin(), cookies_.end(), [&](const auto& kept) { return sameCookie(kept, cookie); });
    if (cookie.isExpired(now)) {
        if (old != cookies_.end())
            cookies_.erase(old);
        return;
    }
    if (old != cookies_.end()) {
        auto created = old->created;
        *old = cookie;
        old->created = created;
        return;
    }
    auto sameDomain = [&](const auto& kept) { return kept.domain == cookie.domain; };
    if (static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), sameDomain)) >= maxCookiesPerDomain)
        cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), sameDomain));
    cookies_.push_back(cookie);
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url)
{
    std::lock_guard lock(mutex_);
    removeExpired(std::chrono::system_clock::now());
    std::vector<HTTPCookie> found;
    std::copy_if(cookies_.begin(), cookies_.end(), std::back_inserter(found),
        [&](const auto& cookie) { return cookie.matches(url); });
    // The list is in the order cookies were first set, so a stable sort keeps older ones first.
    std::stable_sort(
        found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path.size() > b.path.size(); });
    return found;
}

std::optional<std::string> HTTPCookieStorage::cookieHeaderForURL(const URL& url)
{
    auto found = cookiesForURL(url);
    if (found.empty())
        return std::nullopt;
    return cookieHeader(found);
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies()
{
    std::lock_guard lock(mutex_);
    removeExpired(std::chrono::system_clock::now());
    return cookies_;
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie)
{
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const auto& kept) { return sameCookie(kept, cookie); });
}

void HTTPCookieStorage::removeAllCookies()
{
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

std::string HTTPCookieStorage::cookieHeader(const std::vector<HTTPCookie>& cookies)
{
    std::string header;
    for (const auto& cookie : cookies) {
        if (!header.empty())
            header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

void HTTPCookieStorage::removeExpired(HTTPCookie::TimePoint now)
{
    std::erase_if(cookies_, [&](const auto& cookie) { return cookie.isExpired(now); });
}

}
