/*
 * Parses absolute http and https URLs, resolves references against them, and writes them back out.
 * parse peels the text from the outside in: scheme, then fragment, then query, then authority and
 * path. setAuthority fills in the user information, host and port, and path segments are
 * normalized on the way in. resolve builds on a copy of the base URL, and string joins the Host
 * field and request target back together with the re-encoded user information.
 */
#include "Platform/Foundation/URL.h"

#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace platform {

namespace {

// Spaces, control bytes and DEL reject the whole text; bytes of 0x80 and up pass.
bool hasForbiddenByte(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// Returns -1 for anything but a hexadecimal digit, so callers test for a negative value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unreserved characters and sub-delimiters stay as they are. Anything else, ':' '@' and '%' among
// them, becomes two upper-case hex digits, so '@' (0x40) gives "%40". An encoded password
// therefore can't be mistaken for the separators.
std::string percentEncodedUserInfo(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos) {
            result += c;
        } else {
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 15];
        }
    }
    return result;
}

// RFC 3986's remove_dot_segments.
std::string withoutDotSegments(std::string_view path)
{
    std::vector<std::string_view> segments;
    std::size_t start = 1;
    // The bound is <= so that the empty segment after a trailing slash is still visited: "/a/"
    // keeps "a" and "" and comes back as "/a/".
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        auto segment = path.substr(start, end - start);
        bool last = end == path.size();
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            if (last)
                segments.push_back("");
        } else if (segment == ".") {
            if (last)
                segments.push_back("");
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (auto segment : segments) {
        result += '/';
        result += segment;
    }
    return result.empty() ? "/" : result;
}

}

std::optional<URL> URL::parse(std::string_view text)
{
    if (hasForbiddenByte(text))
        return std::nullopt;
    auto colon = text.find(':');
    // Rejects text with no ':' or none followed by "//", such as "mailto:x". substr clamps at the
    // end, so a trailing ':' can't overrun.
    if (colon == std::string_view::npos || text.substr(colon + 1, 2) != "//")
        return std::nullopt;
    URL url;
    url.scheme_ = httptext::lowercased(text.substr(0, colon));
    if (url.scheme_ != "http" && url.scheme_ != "https")
        return std::nullopt;
    text.remove_prefix(colon + 3);
    // The fragment is cut first, so a '?' inside the fragment stays in the fragment.
    if (auto hash = text.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (auto mark = text.find('?'); mark != std::string_view::npos) {
        url.query_ = std::string(text.substr(mark + 1));
        text = text.substr(0, mark);
    }
    auto slash = text.find('/');
    // Without a '/', the whole rest is the authority and the path stays the default "/".
    if (!url.setAuthority(text.substr(0, slash)))
        return std::nullopt;
    if (slash != std::string_view::npos)
        url.path_ = withoutDotSegments(text.substr(slash));
    return url;
}

bool URL::setAuthority(std::string_view authority)
{
    // The last '@' ends the user information, and the first ':' inside it splits user from
    // password. So "a:b@c@h" gives user "a", password "b@c" and host "h".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        auto userInfo = authority.substr(0, at);
        auto colon = userInfo.find(':');
        user_ = percentDecoded(userInfo.substr(0, colon));
        if (colon != std::string_view::npos)
            password_ = percentDecoded(userInfo.substr(colon + 1));
        hasUserInfo_ = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // A bracketed host may be followed only by ":port": "[::1]:8080" gives host "::1" and port
    // 8080.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(1, close - 1);
        auto rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty() || host.find_first_of("/?#@[]") != std::string_view::npos)
        return false;
    host_ = httptext::lowercased(host);
    if (!port.empty()) {
        std::uint16_t number = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        // from_chars reports "70000" as out of range. The end check rejects "80x", and port 0 is
        // refused.
        if (error != std::errc() || end != port.data() + port.size() || number == 0)
            return false;
        port_ = number;
    }
    return true;
}

// A scheme before any '/', '?' or '#' makes the reference absolute, and "//" borrows this scheme.
// Otherwise a copy of this URL gets the new fragment. An empty reference keeps the path and query,
// and a query alone keeps the path. A relative path replaces everything after the base's last '/':
// "/a/b" with "c" gives "/a/c".
std::optional<URL> URL::resolve(std::string_view reference) const
{
    if (hasForbiddenByte(reference))
        return std::nullopt;
    auto colon = reference.find(':');
    auto firstDelimiter = reference.find_first_of("/?#");
    // "a/b:c" counts as relative, because its ':' comes after a '/'.
    if (colon != std::string_view::npos && colon < firstDelimiter)
        return parse(reference);
    if (reference.starts_with("//"))
        return parse(scheme_ + ":" + std::string(reference));
    URL url = *this;
    url.fragment_.reset();
    if (auto hash = reference.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(reference.substr(hash + 1));
        reference = reference.substr(0, hash);
    }
    if (reference.empty())
        return url;
    std::optional<std::string> query;
    if (auto mark = reference.find('?'); mark != std::string_view::npos) {
        query = std::string(reference.substr(mark + 1));
        reference = reference.substr(0, mark);
    }
    // A reference with a path but no '?' drops the base query.
    url.query_ = query;
    if (reference.empty())
        return url;
    if (reference.starts_with('/'))
        url.path_ = withoutDotSegments(reference);
    else
        url.path_ = withoutDotSegments(path_.substr(0, path_.rfind('/') + 1) + std::string(reference));
    return url;
}

std::uint16_t URL::effectivePort() const
{
    if (port_)
        return *port_;
    return scheme_ == "https" ? 443 : 80;
}

HTTPOrigin URL::origin() const
{
    return { scheme_, host_, effectivePort() };
}

std::string URL::requestTarget() const
{
    return query_ ? path_ + "?" + *query_ : path_;
}

std::string URL::hostField() const
{
    // A host holding ':' goes in brackets: "::1" with port 8080 gives "[::1]:8080".
    std::string field = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    if (port_)
        field += ":" + std::to_string(*port_);
    return field;
}

std::string URL::string() const
{
    std::string text = scheme_ + "://";
    if (hasUserInfo_) {
        text += percentEncodedUserInfo(user_);
        // An empty password drops the ':', so "u:@h" comes back as "u@h".
        if (!password_.empty())
            text += ":" + percentEncodedUserInfo(password_);
        text += "@";
    }
    text += hostField() + requestTarget();
    if (fragment_)
        text += "#" + *fragment_;
    return text;
}

std::string URL::percentDecoded(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The i + 2 bound makes sure both digits exist. "%2F" becomes '/', while "%4" and "%zz"
        // stay as written.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

}
