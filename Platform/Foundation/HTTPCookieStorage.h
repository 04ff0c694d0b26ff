#pragma once

#include "Platform/Foundation/HTTPCookie.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class URL;

// The process's shared cookie jar. Cookies live in memory for the process's life; a cookie set
// again with the same name, domain and path replaces the old one (keeping its creation time), and
// one set already expired deletes it. Expired cookies are never sent.
//
// Every member is safe to call from any thread.
class HTTPCookieStorage {
public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    static HTTPCookieStorage& shared();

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

private:
    void removeExpired(HTTPCookie::TimePoint now);

    std::mutex mutex_;
    std::vector<HTTPCookie> cookies_;
};

}
