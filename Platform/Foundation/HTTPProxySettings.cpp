/*
 * Turns the proxy environment variables into an optional proxy origin for plain requests, another
 * for TLS requests, and a list of lowercased hosts and domains to reach directly. The constructor
 * parses each proxy text once with parsedProxy and splits no_proxy into entries. proxyFor then
 * picks the proxy by the origin's scheme and withholds it when bypasses matches the host; nothing
 * changes after construction.
 */
#include "Platform/Foundation/HTTPProxySettings.h"

#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace platform {

using namespace httptext;

namespace {

// Falls back to `alternative` only when the first variable is unset or empty; a result still unset
// becomes an empty view, which parsedProxy turns into no proxy.
std::string_view environment(const char* name, const char* alternative = nullptr)
{
    const char* value = std::getenv(name);
    if ((!value || !*value) && alternative)
        value = std::getenv(alternative);
    return value ? value : "";
}

// "http://host:port/", "host:port" or "host"; the port defaults to 1080 as with other clients.
// Any other scheme (socks, https) is not a proxy this client can speak to.
std::optional<HTTPOrigin> parsedProxy(std::string_view text)
{
    text = trimmed(text);
    if (auto scheme = text.find("://"); scheme != std::string_view::npos) {
        if (lowercased(text.substr(0, scheme)) != "http")
            return std::nullopt;
        text.remove_prefix(scheme + 3);
    }
    text = text.substr(0, text.find('/'));
    if (auto at = text.rfind('@'); at != std::string_view::npos)
        text.remove_prefix(at + 1);
    std::uint16_t port = 1080;
    std::string_view host = text;
    // A colon counts as the port separator only after the last ']', so "[::1]:8080" gives port
    // 8080 while "[::1]" keeps 1080.
    auto bracket = text.rfind(']');
    auto colon = text.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = text.substr(0, colon);
        auto digits = text.substr(colon + 1);
        // A port that does not fit 16 bits ("70000"), is empty ("host:"), has trailing non-digits,
        // or is 0 rejects the whole proxy rather than falling back to 1080.
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (error != std::errc() || end != digits.data() + digits.size() || port == 0)
            return std::nullopt;
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        return std::nullopt;
    return HTTPOrigin { "http", std::string(host), port };
}

}

HTTPProxySettings HTTPProxySettings::fromEnvironment()
{
    return HTTPProxySettings(
        environment("http_proxy"), environment("https_proxy", "HTTPS_PROXY"), environment("no_proxy", "NO_PROXY"));
}

HTTPProxySettings::HTTPProxySettings(std::string_view httpProxy, std::string_view httpsProxy, std::string_view noProxy)
    : httpProxy_(parsedProxy(httpProxy))
    , httpsProxy_(parsedProxy(httpsProxy))
{
    while (!noProxy.empty()) {
        auto comma = noProxy.find(',');
        auto entry = lowercased(trimmed(noProxy.substr(0, comma)));
        // A port in an entry is not told apart: the host alone decides.
        if (auto colon = entry.rfind(':'); colon != std::string::npos && entry.find(':') == colon)
            entry.resize(colon);
        // With the dot removed, ".example.com" and "example.com" mean the same: the domain itself
        // and every name under it.
        if (entry.starts_with("."))
            entry.erase(0, 1);
        if (!entry.empty())
            noProxy_.push_back(entry);
        noProxy = comma == std::string_view::npos ? std::string_view() : noProxy.substr(comma + 1);
    }
}

std::optional<HTTPOrigin> HTTPProxySettings::proxyFor(const HTTPOrigin& origin) const
{
    // Only "https" selects the TLS proxy; every other scheme uses the plain one. The host is
    // lowercased to match the lowercased entries.
    const auto& proxy = origin.scheme == "https" ? httpsProxy_ : httpProxy_;
    if (!proxy || bypasses(lowercased(origin.host)))
        return std::nullopt;
    return proxy;
}

bool HTTPProxySettings::bypasses(const std::string& host) const
{
    return std::any_of(noProxy_.begin(), noProxy_.end(), [&](const std::string& entry) {
        // A suffix must start at a label boundary: "api.example.com" matches "example.com", but
        // "badexample.com" does not, because the byte before the suffix is 'b', not '.'.
        return entry == "*" || host == entry
            || (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.');
    });
}

}
