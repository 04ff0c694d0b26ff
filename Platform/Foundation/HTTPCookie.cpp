/*
 * Turns Set-Cookie values into cookies and decides where they are sent and which ones a jar keeps.
 * parse splits off the name and value, hands each semicolon-separated attribute to readAttribute,
 * which fills an Attributes record, and then applies the domain, public-suffix, Secure and prefix
 * rules. Dates are read token by token, whatever order the tokens come in. makeRoom treats the
 * jar's order as age, so callers must append new cookies at the end and replace existing ones
 * where they stand.
 */
#include "Platform/Foundation/HTTPCookie.h"

#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/URL.h"

#include <libpsl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>

namespace platform {

using namespace httptext;

namespace {

// Counts name and value together: a 10-byte name with a 4090-byte value is 4100 bytes, and parse
// refuses it.
constexpr std::size_t maxNameAndValueBytes = 4096;

bool isAddress(std::string_view host)
{
    if (host.find(':') != std::string_view::npos)
        return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool isDelimiter(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // Bytes outside these ranges build up the date's tokens; bytes inside them separate the
    // tokens.
    return byte == 0x09 || (byte >= 0x20 && byte <= 0x2F) || (byte >= 0x3B && byte <= 0x40)
        || (byte >= 0x5B && byte <= 0x60) || (byte >= 0x7B && byte <= 0x7E);
}

// Leading digits of `token`, between `minimum` and `maximum` of them.
std::optional<int> leadingNumber(std::string_view token, std::size_t minimum, std::size_t maximum)
{
    // Trailing non-digits are allowed. "2015abc" with (2, 4) gives 2015, but "12345" has too many
    // digits and gives nothing. At most four digits are ever converted, so the int cannot
    // overflow.
    std::size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits])))
        ++digits;
    if (digits < minimum || digits > maximum)
        return std::nullopt;
    int value = 0;
    std::from_chars(token.data(), token.data() + digits, value);
    return value;
}

// Wants three colon-separated parts of one or two digits each. "7:28:00" gives 7, 28 and 0, but
// "07:28" fails for lack of a third part. The outputs are written only on success, and text after
// the seconds is ignored.
bool readTime(std::string_view token, int& hour, int& minute, int& second)
{
    std::array<int, 3> parts {};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto number = leadingNumber(token, 1, 2);
        if (!number)
            return false;
        parts[i] = *number;
        // find_first_not_of gives npos when only digits remain; clamping it to the size consumes
        // the whole token.
        token.remove_prefix(std::min(token.find_first_not_of("0123456789"), token.size()));
        if (i < 2) {
            if (!token.starts_with(':'))
                return false;
            token.remove_prefix(1);
        }
    }
    hour = parts[0];
    minute = parts[1];
    second = parts[2];
    return true;
}

std::optional<int> monthOf(std::string_view token)
{
    static constexpr std::array<std::string_view, 12> months = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug",
        "sep", "oct", "nov", "dec" };
    if (token.size() < 3)
        return std::nullopt;
    // Only the first three letters count, so "November" and "NOV" both give 10. The index is
    // zero-based, as tm_mon expects.
    auto prefix = lowercased(token.substr(0, 3));
    for (std::size_t i = 0; i < months.size(); ++i) {
        if (prefix == months[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// RFC 6265's cookie-date: the tokens may come in any order.
std::optional<HTTPCookie::TimePoint> parseCookieDate(std::string_view text)
{
    std::optional<int> day, month, year;
    int hour = -1, minute = 0, second = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isDelimiter(text[at]))
            ++at;
        auto end = at;
        while (end < text.size() && !isDelimiter(text[end]))
            ++end;
        auto token = text.substr(at, end - at);
        at = end;
        if (token.empty())
            continue;
        // Each token tries the empty slots in the order time, day, month, year. For "Wed, 21 Oct
        // 2015 07:28:00 GMT": "21" becomes the day, "Oct" the month (9) and "2015" the year,
        // because it has too many digits for a time or a day. "07:28:00" becomes the time, while
        // "Wed" and "GMT" fill nothing.
        if (hour < 0 && readTime(token, hour, minute, second))
            continue;
        if (!day && (day = leadingNumber(token, 1, 2)))
            continue;
        if (!month && (month = monthOf(token)))
            continue;
        if (!year)
            year = leadingNumber(token, 2, 4);
    }
    if (!day || !month || !year || hour < 0)
        return std::nullopt;
    // Years 0 to 69 map to the 2000s and 70 to 99 to the 1900s, so "94" gives 1994. A three-digit
    // year such as 150 stays 150 and is then refused for being before 1601.
    int fullYear = *year < 70 ? *year + 2000 : *year < 100 ? *year + 1900 : *year;
    if (*day < 1 || *day > 31 || fullYear < 1601 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The clock spans 1677 to 2262: a later date means as good as never, like an overlong Max-Age,
    // and an earlier one is as past as 1970.
    fullYear = std::clamp(fullYear, 1970, 2200);
    // Zero-initialised, so the fields not set below are zero; timegm reads the fields as UTC.
    std::tm parts {};
    parts.tm_year = fullYear - 1900;
    parts.tm_mon = *month;
    parts.tm_mday = *day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

std::optional<HTTPCookie::TimePoint> maxAgeExpiry(std::string_view value, HTTPCookie::TimePoint now)
{
    bool negative = value.starts_with('-');
    auto digits = negative ? value.substr(1) : value;
    // A sign other than a leading '-', a fraction or an empty value makes the attribute ignored,
    // not zero.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Any negative age, and zero below, gives the earliest time point, so the cookie counts as
    // already expired.
    if (negative)
        return HTTPCookie::TimePoint::min();
    long long seconds = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    // Beyond what the clock holds: as good as never.
    constexpr long long longest = 100LL * 365 * 24 * 3600;
    // An out-of-range from_chars also lands here and is capped at 100 years. "3600" gives now plus
    // one hour.
    if (error != std::errc() || seconds > longest)
        seconds = longest;
    if (seconds == 0)
        return HTTPCookie::TimePoint::min();
    return now + std::chrono::seconds(seconds);
}

const psl_ctx_t* publicSuffixList()
{
    // The list built into the library; a library built without one reads the system's copy.
    static const psl_ctx_t* list = psl_builtin() ? psl_builtin() : psl_latest(nullptr);
    // Made once; it can still be null when neither source gives a list, and isPublicSuffix then
    // falls back.
    return list;
}

bool isPublicSuffix(const std::string& domain)
{
    if (const auto* list = publicSuffixList())
        return psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
    // Without a list, a domain of one label ("com", "local") is taken for one.
    return domain.find('.') == std::string::npos;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Later attributes overwrite earlier ones, but for Expires, Max-Age and Domain an unreadable value
// leaves the earlier one standing.
struct Attributes {
    std::optional<HTTPCookie::TimePoint> expires;
    std::optional<HTTPCookie::TimePoint> maxAge;
    std::optional<std::string> domain;
    std::optional<std::string> path;
    bool secure = false;
    bool httpOnly = false;
};

void readAttribute(std::string_view attribute, Attributes& attributes, HTTPCookie::TimePoint now)
{
    // Without '=' the whole attribute is the name and the value is empty, so "Secure" and
    // "Secure=x" act alike.
    auto equals = attribute.find('=');
    auto name = lowercased(trimmed(attribute.substr(0, equals)));
    auto value = equals == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(equals + 1));
    if (name == "expires") {
        if (auto date = parseCookieDate(value))
            attributes.expires = date;
    } else if (name == "max-age") {
        if (auto expiry = maxAgeExpiry(value, now))
            attributes.maxAge = expiry;
    } else if (name == "domain") {
        // ".example.com" becomes "example.com". A bare "." becomes empty and is ignored, which
        // leaves the cookie host-only.
        if (value.starts_with('.'))
            value.remove_prefix(1);
        if (!value.empty())
            attributes.domain = lowercased(value);
    } else if (name == "path") {
        // An empty or relative path clears any earlier Path, so defaultPath applies.
        attributes.path = value.starts_with('/') ? std::optional<std::string>(value) : std::nullopt;
    } else if (name == "secure") {
        attributes.secure = true;
    } else if (name == "httponly") {
        attributes.httpOnly = true;
    }
}

}

bool HTTPCookie::matches(const URL& url) const
{
    // A host-only cookie needs the very same host; otherwise subdomains match too.
    bool domainFits = hostOnly ? url.host() == domain : domainMatches(url.host(), domain);
    return domainFits && pathMatches(url.path(), path) && (!secure || url.scheme() == "https");
}

std::optional<HTTPCookie> HTTPCookie::parse(std::string_view setCookie, const URL& url, TimePoint now)
{
    auto semicolon = setCookie.find(';');
    auto pair = setCookie.substr(0, semicolon);
    // The split is at the first '=', so "a=b=c" gives name "a" and value "b=c".
    auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    HTTPCookie cookie;
    cookie.name = std::string(trimmed(pair.substr(0, equals)));
    cookie.value = std::string(trimmed(pair.substr(equals + 1)));
    if (cookie.name.empty() || cookie.name.size() + cookie.value.size() > maxNameAndValueBytes
        || !isFieldValue(cookie.name) || !isFieldValue(cookie.value))
        return std::nullopt;

    Attributes attributes;
    while (semicolon != std::string_view::npos) {
        // Each step drops the text up to and including the semicolon. The last attribute runs to
        // the end, because substr with npos takes the rest.
        setCookie.remove_prefix(semicolon + 1);
        semicolon = setCookie.find(';');
        readAttribute(setCookie.substr(0, semicolon), attributes, now);
    }

    const std::string& host = url.host();
    if (attributes.domain) {
        // A public suffix ("co.uk", "github.io") is shared by unrelated owners: it may only name
        // the host itself.
        bool publicSuffix = isPublicSuffix(*attributes.domain);
        if (publicSuffix && *attributes.domain != host)
            return std::nullopt;
        if (!publicSuffix && !domainMatches(host, *attributes.domain))
            return std::nullopt;
        cookie.hostOnly = publicSuffix;
        cookie.domain = publicSuffix ? host : *attributes.domain;
    } else {
        cookie.domain = host;
    }
    cookie.path = attributes.path ? *attributes.path : defaultPath(url.path());
    // Max-Age wins over Expires, whichever comes first.
    cookie.expires = attributes.maxAge ? attributes.maxAge : attributes.expires;
    cookie.secure = attributes.secure;
    if (cookie.secure && url.scheme() != "https")
        return std::nullopt;
    cookie.httpOnly = attributes.httpOnly;
    cookie.created = now;
    if (!keepsItsPrefix(cookie, attributes.domain.has_value()))
        return std::nullopt;
    return cookie;
}

bool HTTPCookie::makeRoom(std::vector<HTTPCookie>& jar, const HTTPCookie& cookie, TimePoint now)
{
    bool persistentWent = false;
    auto drop = [&](std::vector<HTTPCookie>::iterator at) {
        persistentWent = persistentWent || !at->isSessionOnly();
        return jar.erase(at);
    };
    for (auto at = jar.begin(); at != jar.end();)
        at = at->isExpired(now) ? drop(at) : at + 1;
    bool isNew = std::none_of(jar.begin(), jar.end(), [&](const auto& kept) { return kept.isSameCookie(cookie); });
    // A replacement or a deletion evicts nothing beyond the expired cookies.
    if (!isNew || cookie.isExpired(now))
        return persistentWent;
    auto sameDomain = [&](const auto& kept) { return kept.domain == cookie.domain; };
    // With 50 cookies of the same domain, the first of them in jar order goes, so at most one per
    // domain and one overall leave per call.
    if (static_cast<std::size_t>(std::count_if(jar.begin(), jar.end(), sameDomain)) >= maxPerDomain)
        drop(std::find_if(jar.begin(), jar.end(), sameDomain));
    if (jar.size() >= maxInAll)
        drop(jar.begin());
    return persistentWent;
}

bool HTTPCookie::keepsItsPrefix(const HTTPCookie& cookie, bool hadDomain)
{
    // The prefixes promise a reader that the cookie came over https (and, for __Host-, from that
    // very host for the whole site), so a cookie that breaks the promise is not taken.
    if (startsWithIgnoringCase(cookie.name, "__Secure-"))
        return cookie.secure;
    // The comparison ignores case, so "__host-id" is held to the same rule.
    if (startsWithIgnoringCase(cookie.name, "__Host-"))
        return cookie.secure && !hadDomain && cookie.path == "/";
    return true;
}

bool HTTPCookie::domainMatches(std::string_view host, std::string_view domain)
{
    if (host == domain)
        return true;
    // "a.example.com" matches "example.com", but "badexample.com" fails the dot check. An address
    // only ever matches itself exactly.
    return !isAddress(host) && host.size() > domain.size() && host.ends_with(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

bool HTTPCookie::pathMatches(std::string_view requestPath, std::string_view cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    // The index is in range because the request path starts with the cookie path and differs from
    // it. Cookie path "/docs" matches "/docs/a" but not "/docsx".
    return requestPath.starts_with(cookiePath) && (cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/');
}

std::string HTTPCookie::defaultPath(std::string_view requestPath)
{
    if (!requestPath.starts_with('/'))
        return "/";
    auto last = requestPath.rfind('/');
    // "/a/b/c" gives "/a/b", and "/a" gives "/".
    return last == 0 ? "/" : std::string(requestPath.substr(0, last));
}

}
