#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class URL;

// One cookie as a server set it, after the rules of RFC 6265's storage model: the domain and path
// it is sent to, whether only to that very host, only over https, and not to scripts, and when it
// expires (none: it ends with the session).
struct HTTPCookie {
    // Expiry dates are calendar dates, so cookies keep the wall clock.
    using TimePoint = std::chrono::system_clock::time_point;

    // What a jar keeps at most, the least RFC 6265 asks a browser to: a server that sets cookies
    // without end fills no more than this, the oldest going first.
    static constexpr std::size_t maxPerDomain = 50;
    static constexpr std::size_t maxInAll = 3000;

    std::string name;
    std::string value;
    std::string domain; // lower case, without a leading dot
    std::string path;
    std::optional<TimePoint> expires;
    bool hostOnly = true;
    bool secure = false;
    bool httpOnly = false;
    TimePoint created {};

    bool isSessionOnly() const { return !expires.has_value(); }
    bool isExpired(TimePoint now) const { return expires && *expires <= now; }
    // Whether a request to `url` carries it (domain, path and Secure; expiry is the caller's).
    bool matches(const URL& url) const;

    // One Set-Cookie value received from `url`; null when it is malformed or the server may not set
    // it (a domain the host is not in, a public suffix, a Secure cookie over plain http, a
    // "__Secure-" or "__Host-" name without what its prefix promises).
    static std::optional<HTTPCookie> parse(std::string_view setCookie, const URL& url, TimePoint now);

    static bool domainMatches(std::string_view host, std::string_view domain);
    static bool pathMatches(std::string_view requestPath, std::string_view cookiePath);
    static std::string defaultPath(std::string_view requestPath);

    // Makes room for `cookie` in `jar` (oldest first): expired cookies go, and when `cookie` is new
    // to it, the oldest of its domain and the oldest of all while those are full. Answers whether a
    // cookie that would outlive the session went.
    static bool makeRoom(std::vector<HTTPCookie>& jar, const HTTPCookie& cookie, TimePoint now);
    bool isSameCookie(const HTTPCookie& other) const
    {
        return name == other.name && domain == other.domain && path == other.path;
    }

private:
    static bool keepsItsPrefix(const HTTPCookie& cookie, bool hadDomain);
};

}
