#include "Platform/Foundation/HTTPCookieStorage.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/URL.h"

#include <algorithm>
#include <filesystem>

namespace platform {

namespace {

std::filesystem::path cookieFile()
{
    return Paths::libraryDirectory() / "Cookies" / "Cookies.plist";
}

double secondsSince1970(HTTPCookie::TimePoint time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

HTTPCookie::TimePoint timeFrom(double seconds)
{
    return HTTPCookie::TimePoint(
        std::chrono::duration_cast<HTTPCookie::TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

Value cookieValue(const HTTPCookie& cookie)
{
    return Value(Value::Dictionary {
        { "Name", Value(cookie.name) },
        { "Value", Value(cookie.value) },
        { "Domain", Value(cookie.domain) },
        { "Path", Value(cookie.path) },
        { "Expires", Value(Value::Date { secondsSince1970(*cookie.expires) }) },
        { "Created", Value(Value::Date { secondsSince1970(cookie.created) }) },
        { "HostOnly", Value(cookie.hostOnly) },
        { "Secure", Value(cookie.secure) },
        { "HttpOnly", Value(cookie.httpOnly) },
    });
}

std::optional<HTTPCookie> cookieFrom(const Value& value)
{
    auto entry = value.dictionary();
    auto expires = entry ? entry->get("Expires").date() : nullptr;
    auto created = entry ? entry->get("Created").date() : nullptr;
    if (!expires || !created || !entry->get("Name").string())
        return std::nullopt;
    HTTPCookie cookie;
    cookie.name = entry->get("Name").stringValue();
    cookie.value = entry->get("Value").stringValue();
    cookie.domain = entry->get("Domain").stringValue();
    cookie.path = entry->get("Path").stringValue();
    cookie.expires = timeFrom(expires->secondsSince1970);
    cookie.created = timeFrom(created->secondsSince1970);
    cookie.hostOnly = entry->get("HostOnly").boolValue();
    cookie.secure = entry->get("Secure").boolValue();
    cookie.httpOnly = entry->get("HttpOnly").boolValue();
    return cookie;
}

}

HTTPCookieStorage& HTTPCookieStorage::shared()
{
    // Never destroyed: a connection's thread may still read and store cookies while the process exits.
    static auto* storage = new HTTPCookieStorage(Persistence::File);
    // A simulated restart (and each test) starts again from the home's file, without session cookies.
    static bool registered = (Singletons::registerReset([] { storage->reset(); }), true);
    (void)registered;
    return *storage;
}

HTTPCookieStorage::HTTPCookieStorage(Persistence persistence)
    : persistence_(persistence)
{
}

void HTTPCookieStorage::reset()
{
    std::lock_guard lock(mutex_);
    cookies_.clear();
    loaded_ = false;
}

void HTTPCookieStorage::loadIfNeeded()
{
    if (loaded_ || persistence_ == Persistence::MemoryOnly)
        return;
    loaded_ = true;
    auto saved = PropertyList::readFile(cookieFile());
    if (!saved || !saved->array())
        return;
    for (const auto& value : *saved->array()) {
        if (auto cookie = cookieFrom(value))
            cookies_.push_back(std::move(*cookie));
    }
}

void HTTPCookieStorage::save()
{
    if (persistence_ == Persistence::MemoryOnly)
        return;
    Value::Array kept;
    for (const auto& cookie : cookies_) {
        if (!cookie.isSessionOnly())
            kept.push_back(cookieValue(cookie));
    }
    std::error_code ignored; // a missing folder shows as the write's failure below
    std::filesystem::create_directories(cookieFile().parent_path(), ignored);
    // Cookies are a convenience: a jar that cannot be written keeps working from memory.
    if (!PropertyList::writeFile(cookieFile(), Value(std::move(kept)), 0600))
        log("Could not save cookies");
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
    loadIfNeeded();
    // Session cookies are not in the file, so only a change to another cookie needs a write.
    bool persistent = !cookie.isSessionOnly();
    auto now = std::chrono::system_clock::now();
    persistent = HTTPCookie::makeRoom(cookies_, cookie, now) || persistent;
    auto old = std::find_if(
        cookies_.begin(), cookies_.end(), [&](const auto& kept) { return kept.isSameCookie(cookie); });
    if (old != cookies_.end())
        persistent = persistent || !old->isSessionOnly();
    if (cookie.isExpired(now)) {
        if (old != cookies_.end())
            cookies_.erase(old);
    } else if (old != cookies_.end()) {
        auto created = old->created;
        *old = cookie;
        old->created = created;
    } else {
        cookies_.push_back(cookie);
    }
    if (persistent)
        save();
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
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
    loadIfNeeded();
    removeExpired(std::chrono::system_clock::now());
    return cookies_;
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (std::erase_if(cookies_, [&](const auto& kept) { return kept.isSameCookie(cookie); }) > 0)
        save();
}

void HTTPCookieStorage::removeAllCookies()
{
    std::lock_guard lock(mutex_);
    loaded_ = true;
    cookies_.clear();
    save();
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
