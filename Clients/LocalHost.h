#pragma once

#include <asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace clients {

// Who a request says it is meant for. A page from elsewhere that reaches this machine through
// a rebound name carries that name as its Host, and a form it posts carries its own Origin, so
// both are checked against what this machine answers to.
class LocalHost {
public:
    // The host of an authority ("name:port", "1.2.3.4", "[::1]:80"), lower-cased and without
    // a trailing dot; none when it cannot be one.
    static std::optional<std::string> hostOfAuthority(std::string_view authority);
    // The authority ("host:port") of an absolute URL such as an Origin or a Referer; none for
    // "null" or anything without a scheme.
    static std::optional<std::string> authorityOfURL(std::string_view url);
    // Whether `host` is this machine: an address of one of its interfaces (the one the client
    // reached, `reachedAt`, without asking the system), or its host name alone or with ".local".
    static bool isThisMachine(const std::string& host, const std::optional<asio::ip::address>& reachedAt);
};

}
