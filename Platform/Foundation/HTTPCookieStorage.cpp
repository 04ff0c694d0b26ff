#include "Platform/Foundation/HTTPCookieStorage.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URL.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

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

// What the file keeps of a cookie, apart from its creation time (which a new value keeps).
bool hasSameStoredFields(const HTTPCookie& a, const HTTPCookie& b)
{
    return a.value == b.value && a.expires == b.expires && a.hostOnly == b.hostOnly && a.secure == b.secure
        && a.httpOnly == b.httpOnly;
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
    // Never destroyed: a connection's thread may still read and store cookies while the process
    // exits, and the writer's thread lives as long as the process.
    static auto* storage = new HTTPCookieStorage(Persistence::File);
    // A simulated restart (and each test) starts again from the home's file, without session
    // cookies; the exit writes what the last second changed.
    static bool registered = (Singletons::registerReset([] { storage->reset(); }),
        std::atexit([] { storage->flush(); }), true);
    (void)registered;
    return *storage;
}

HTTPCookieStorage::HTTPCookieStorage(Persistence persistence)
    : persistence_(persistence)
{
}

void HTTPCookieStorage::reset()
{
    flush();
    std::lock_guard lock(mutex_);
    cookies_.clear();
    loaded_ = false;
    file_.clear();
}

void HTTPCookieStorage::loadIfNeeded()
{
    if (loaded_ || persistence_ == Persistence::MemoryOnly)
        return;
    loaded_ = true;
    file_ = cookieFile();
    // Found readable by others (a copied home, an older version): private now rather than at the
    // next write. One that cannot be changed is still read.
    FileManager::makePrivate(file_.parent_path());
    FileManager::makePrivate(file_);
    auto saved = PropertyList::readFile(file_);
    if (!saved || !saved->array())
        return;
    for (const auto& value : *saved->array()) {
        if (auto cookie = cookieFrom(value))
            cookies_.push_back(std::move(*cookie));
    }
}

void HTTPCookieStorage::noteChange()
{
    if (persistence_ == Persistence::MemoryOnly)
        return;
    ++changes_;
    if (!writerStarted_) {
        // Without a writer the changes wait for the next change to try again, or for the flush.
        writerStarted_ = Thread::detach([this] {
            Thread::setName("Cookie writer");
            writeInBackground();
        });
    }
    changed_.notify_all();
}

void HTTPCookieStorage::writeInBackground()
{
    // The real clock is asked in short steps, so that a virtual one (in tests) is followed too.
    constexpr auto step = std::chrono::milliseconds(50);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return changes_ != writtenChanges_; });
        while (changes_ != writtenChanges_ && Clock::now() < nextWrite_)
            changed_.wait_for(lock, std::min<Clock::Duration>(nextWrite_ - Clock::now(), step));
        if (changes_ == writtenChanges_)
            continue;
        lock.unlock();
        writeChanges();
        lock.lock();
    }
}

void HTTPCookieStorage::prepare()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
}

void HTTPCookieStorage::flush()
{
    if (persistence_ == Persistence::File)
        writeChanges();
}

void HTTPCookieStorage::writeChanges()
{
    std::lock_guard writing(fileMutex_);
    std::uint64_t changes = 0;
    std::filesystem::path file;
    Value::Array kept;
    {
        std::lock_guard lock(mutex_);
        if (changes_ == writtenChanges_)
            return;
        changes = changes_;
        file = file_;
        for (const auto& cookie : cookies_) {
            if (!cookie.isSessionOnly())
                kept.push_back(cookieValue(cookie));
        }
    }
    // Only the jar's own folder is made, and private: a home that is gone stays gone. A folder
    // that cannot be made shows as the write's failure below.
    ::mkdir(file.parent_path().c_str(), 0700);
    // Cookies are a convenience: a jar that cannot be written keeps working from memory.
    if (!PropertyList::writeFile(file, Value(std::move(kept)), 0600))
        log("Could not save cookies");
    std::lock_guard lock(mutex_);
    writtenChanges_ = changes;
    nextWrite_ = Clock::now() + Clock::duration(secondsBetweenWrites);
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
    auto now = std::chrono::system_clock::now();
    // Session cookies are not in the file: only a change to a lasting cookie is one to write.
    bool changed = HTTPCookie::makeRoom(cookies_, cookie, now);
    auto old = std::find_if(
        cookies_.begin(), cookies_.end(), [&](const auto& kept) { return kept.isSameCookie(cookie); });
    if (cookie.isExpired(now)) {
        if (old != cookies_.end()) {
            changed = changed || !old->isSessionOnly();
            cookies_.erase(old);
        }
    } else if (old != cookies_.end()) {
        bool lasting = !old->isSessionOnly() || !cookie.isSessionOnly();
        changed = changed || (lasting && !hasSameStoredFields(*old, cookie));
        auto created = old->created;
        *old = cookie;
        old->created = created;
    } else {
        changed = changed || !cookie.isSessionOnly();
        cookies_.push_back(cookie);
    }
    if (changed)
        noteChange();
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
    auto gone = std::find_if(
        cookies_.begin(), cookies_.end(), [&](const auto& kept) { return kept.isSameCookie(cookie); });
    if (gone == cookies_.end())
        return;
    bool lasting = !gone->isSessionOnly();
    cookies_.erase(gone);
    if (lasting)
        noteChange();
}

void HTTPCookieStorage::removeAllCookies()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    cookies_.clear();
    noteChange();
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
