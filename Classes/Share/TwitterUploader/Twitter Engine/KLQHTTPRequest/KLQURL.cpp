/*
 * Splits an absolute http or https address into scheme, user information, host, port and request
 * target. resolve handles a redirect reference by rebuilding an absolute text and parsing it
 * again. parse rejects any control byte or space, other schemes, a bad port and an empty host. The
 * original text is kept whole for absoluteString. hostField and resolve both put a host that holds
 * ':' back in brackets.
 */
#include "KLQURL.h"

#include "Platform/Foundation/HTTPText.h"

#include <charconv>

namespace {

bool hasControlOrSpace(const std::string& text)
{
    for (unsigned char byte : text) {
        // Bytes up to and including the space, and DEL, are refused anywhere in the text, not only
        // in the host.
        if (byte <= 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

std::string percentDecoded(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // Only a '%' followed by two hex digits is decoded, so "a%40b" gives "a@b", while "%zz" or
        // a '%' near the end stays as written.
        if (text[i] == '%' && i + 2 < text.size()
            && std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
            result += static_cast<char>(value);
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// "a/b/../c/./d" without its dot segments.
std::string withoutDotSegments(const std::string& path)
{
    std::string result;
    std::size_t start = 0;
    // Walks the '/'-separated segments and drops each "." segment, so "a/./d" gives "a/d". A
    // leading '/' is then added when missing, giving "/a/d".
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        auto segment = path.substr(start, end - start);
        bool last = end == path.size();
        if (segment == "..") {
            auto cut = result.rfind('/', result.empty() ? 0 : result.size() - 1);
            result.erase(cut == std::string::npos ? 0 : cut + 1);
        } else if (segment != ".") {
            result += segment;
            if (!last)
                result += '/';
        } else if (!last && result.empty()) {
            result += '/';
        }
        start = end + 1;
    }
    if (result.empty() || result[0] != '/')
        result.insert(0, "/");
    return result;
}

}

std::optional<KLQURL> KLQURL::parse(const std::string& text)
{
    if (hasControlOrSpace(text))
        return std::nullopt;
    // The scheme is whatever precedes the first "://", and it is compared lowercased.
    auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;
    KLQURL url;
    url.scheme_ = platform::httptext::lowercased(text.substr(0, schemeEnd));
    if (url.scheme_ != "http" && url.scheme_ != "https")
        return std::nullopt;
    auto authorityStart = schemeEnd + 3;
    // The authority runs to the first '/', '?' or '#', or to the end of the text.
    auto authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    auto authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // The last '@' ends the user information, so an '@' inside a name or password still leaves the
    // host intact. The name and password split at the first ':' and are both percent-decoded.
    if (auto at = authority.rfind('@'); at != std::string::npos) {
        auto userInfo = authority.substr(0, at);
        authority.erase(0, at + 1);
        auto colon = userInfo.find(':');
        url.user_ = percentDecoded(userInfo.substr(0, colon));
        if (colon != std::string::npos)
            url.password_ = percentDecoded(userInfo.substr(colon + 1));
    }
    auto portStart = authority.rfind(':');
    // A ':' belongs to the port only when no ']' follows it: "[::1]:8080" has port 8080, and
    // "[::1]" has none. The digits must fill the rest and lie in 1 to 65535, so "host:" and
    // "host:0" both fail.
    if (portStart != std::string::npos && authority.find(']', portStart) == std::string::npos) {
        auto digits = authority.substr(portStart + 1);
        unsigned value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
            return std::nullopt;
        url.port_ = static_cast<std::uint16_t>(value);
        url.explicitPort_ = true;
        authority.erase(portStart);
    } else {
        // Without a port the scheme's default is used, and explicitPort_ stays false so hostField
        // and resolve leave it out.
        url.port_ = url.scheme_ == "https" ? 443 : 80;
    }
    // The brackets are stripped, so host_ holds the bare IPv6 address.
    if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    if (authority.empty())
        return std::nullopt;
    url.host_ = platform::httptext::lowercased(authority);
    auto fragment = text.find('#', authorityEnd);
    url.target_ = text.substr(
        authorityEnd, fragment == std::string::npos ? std::string::npos : fragment - authorityEnd);
    if (url.target_.empty() || url.target_[0] != '/')
        url.target_.insert(0, "/");
    url.text_ = text;
    return url;
}

std::optional<KLQURL> KLQURL::resolve(const std::string& reference) const
{
    // A reference with "://" before any '/', '?' or '#' is absolute and is parsed on its own.
    if (reference.find("://") != std::string::npos && reference.find("://") < reference.find_first_of("/?#"))
        return parse(reference);
    std::string base = scheme_ + "://" + (host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_)
        + (explicitPort_ ? ":" + std::to_string(port_) : "");
    // A scheme-relative "//host/p" keeps this address's scheme.
    if (reference.starts_with("//"))
        return parse(scheme_ + ":" + reference);
    if (reference.starts_with("/"))
        return parse(base + reference);
    auto path = target_.substr(0, target_.find('?'));
    // An empty reference or a bare query keeps this path, with the new query or with none.
    if (reference.empty() || reference.starts_with("?"))
        return parse(base + path + reference);
    // A relative path replaces everything after the last '/' of this path: target "/a/b?q" with
    // reference "c?x" gives "/a/c?x".
    auto directory = path.substr(0, path.rfind('/') + 1);
    auto query = reference.find('?');
    auto joined = withoutDotSegments(directory + reference.substr(0, query));
    return parse(base + joined + (query == std::string::npos ? "" : reference.substr(query)));
}

std::string KLQURL::hostField() const
{
    std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    if (explicitPort_)
        host += ":" + std::to_string(port_);
    return host;
}
