#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/HTTPCookie.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class URL;

// A cookie jar. A cookie set again with the same name, domain and path replaces the old one
// (keeping its creation time), and one set already expired deletes it. Expired cookies are never
// sent. The shared jar keeps cookies with an expiry in Library/Cookies/Cookies.plist (mode 0600,
// in a folder of mode 0700: they are often logins), read on first use; session cookies end with
// the process. A jar made directly lives in memory only.
//
// The file is written only when its cookies changed, by a thread of its own and never under the
// jar's lock (a request never waits for the disk), at most once a second (a burst of answers
// makes one write), and at the process's exit or a simulated restart (flush); each write replaces
// the whole file at once.
//
// Every member is safe to call from any thread.
class HTTPCookieStorage {
public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    // The least time between two writes of the file.
    static constexpr double secondsBetweenWrites = 1.0;

    static HTTPCookieStorage& shared();
    HTTPCookieStorage() = default;

    // Takes every Set-Cookie field of a response to `url`.
    void setCookiesFromResponse(const HeaderFields& headerFields, const URL& url);
    void setCookie(const HTTPCookie& cookie);
    // The unexpired cookies a request to `url` carries, longer paths first, then older first.
    std::vector<HTTPCookie> cookiesForURL(const URL& url);
    // The Cookie field's value for them; nullopt when there are none.
    std::optional<std::string> cookieHeaderForURL(const URL& url);
    std::vector<HTTPCookie> cookies();
    void deleteCookie(const HTTPCookie& cookie);
    void removeAllCookies();

    static std::string cookieHeader(const std::vector<HTTPCookie>& cookies);

    // Writes the changes not yet in the file now, on the calling thread.
    void flush();
    // Reads the file now rather than at first use, so that a file found open to others is made
    // private at once (the application does this as it starts).
    void prepare();

private:
    enum class Persistence { MemoryOnly, File };
    explicit HTTPCookieStorage(Persistence persistence);
    // Writes what changed, then forgets what is in memory; the file (of the home current then) is
    // read again on next use.
    void reset();
    void loadIfNeeded();
    // Under mutex_: the lasting cookies changed, so the file is due.
    void noteChange();
    void writeInBackground();
    void writeChanges();
    void removeExpired(HTTPCookie::TimePoint now);

    std::mutex mutex_;
    Persistence persistence_ = Persistence::MemoryOnly;
    bool loaded_ = false;
    std::vector<HTTPCookie> cookies_;
    // The file the jar was read from: its changes go there, even after the home moved on.
    std::filesystem::path file_;
    // Changes made and changes in the file, counted; guarded by mutex_.
    std::uint64_t changes_ = 0;
    std::uint64_t writtenChanges_ = 0;
    Clock::TimePoint nextWrite_ {};
    bool writerStarted_ = false;
    std::condition_variable changed_;
    // One write at a time, so that an older picture of the jar never lands after a newer one.
    std::mutex fileMutex_;
};

}
