#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A proxy auto-configuration script: JavaScript that answers FindProxyForURL(url, host) with
// "PROXY host:port; DIRECT"-style text. The script comes from the network, so each call runs in a
// fresh engine that has only the usual helper functions (isPlainHostName, dnsDomainIs,
// localHostOrDomainIs, isResolvable, isInNet, dnsResolve, myIpAddress, dnsDomainLevels,
// shExpMatch, weekdayRange), no other way out, and a limit on time (regular expressions and
// long-running built-ins included) and memory. Of an https address it sees only scheme, host and
// port, as in browsers: the path and query may carry secrets, which dnsResolve could carry off.
// Each call runs on a thread of its own, whose stack of known size ends deep recursion with an
// error in any build; dnsResolve's look-ups run on a few threads all calls share. Stateless
// between calls; safe to call from any thread.
class HTTPProxyAutoConfiguration {
public:
    struct Limits {
        double secondsPerCall = 1.0;
        std::size_t heapBytes = 8 * 1024 * 1024;
    };
    // dnsResolve's look-up: a host name to its IPv4 address in dotted form, or nothing. It runs on
    // one of the look-up threads, which the script leaves at its deadline and which may outlive the
    // call: it must hold what it uses.
    using Resolver = std::function<std::optional<std::string>(const std::string& host)>;
    // One choice of the answer; no origin means going direct.
    using Choice = std::optional<HTTPOrigin>;

    // Larger scripts are refused before they run.
    static constexpr std::size_t maxScriptLength = 1024 * 1024;
    // The look-up threads of the whole process. A name no server answers for holds one for the
    // system's whole look-up, long after its script has gone on: a look-up that finds none free
    // is unresolved at once.
    static constexpr int maximumLookups = 8;

    explicit HTTPProxyAutoConfiguration(std::string script);
    HTTPProxyAutoConfiguration(std::string script, Limits limits);
    // With a look-up of its own instead of the system's (the fuzzer's, which must not ask the
    // network).
    HTTPProxyAutoConfiguration(std::string script, Limits limits, Resolver resolve);

    // The script's answer for `url`, or nullopt with the reason when the script failed, ran out of
    // time or memory, or answered with something other than text.
    std::optional<std::string> findProxyForURL(
        const std::string& url, const std::string& host, std::string& failure) const;
    // The choices for `url` this client can use, in the script's order (PROXY and DIRECT; SOCKS
    // and malformed ones are passed over). A script that fails, or names nothing usable, means
    // going direct, and the log says why: the list is never empty.
    std::vector<Choice> choicesForURL(const std::string& url, const std::string& host) const;

    // The choices of an answer in its order, the unusable ones left out.
    static std::vector<Choice> choicesInAnswer(std::string_view answer);
    // What the script is told of `url`: an https address cut to scheme, host and port.
    static std::string addressForScript(const std::string& url);
    static std::optional<std::string> systemResolve(const std::string& host);

private:
    std::string script_;
    Limits limits_;
    Resolver resolve_;
};

}
