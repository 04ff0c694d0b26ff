/*
 * Decides whether a request's Host or Origin names this machine. hostOfAuthority and
 * authorityOfURL cut a header value down to a lower-cased host or authority, and isThisMachine
 * compares a host in one of two ways: as an address literal, against the address the client
 * reached and the interface list, or as a name, against the system host name. The helpers in the
 * unnamed namespace serve isThisMachine and keep no state.
 */
#include "Clients/LocalHost.h"

#include "Clients/TextCase.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>

namespace clients {

namespace {

// True only when some interface carries exactly this address; a failing getifaddrs counts as not
// found. IPv4 compares as host-order integers, IPv6 byte for byte.
bool interfacesHold(const asio::ip::address& address)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    // The loop stops at the first match, but the list is freed below either way.
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET && address.is_v4()) {
            auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            found = address.to_v4().to_uint() == ntohl(in->sin_addr.s_addr);
        } else if (entry->ifa_addr->sa_family == AF_INET6 && address.is_v6()) {
            auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(in6->sin6_addr.s6_addr), std::end(in6->sin6_addr.s6_addr), bytes.begin());
            found = asio::ip::address_v6(bytes) == asio::ip::address_v6(address.to_v6().to_bytes());
        }
    }
    ::freeifaddrs(list);
    return found;
}

// An IPv4 client of a dual socket is seen as "::ffff:a.b.c.d".
asio::ip::address plain(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

}

std::optional<std::string> LocalHost::hostOfAuthority(std::string_view authority)
{
    std::string_view host = authority;
    // A bracketed IPv6 literal may be followed only by a port, so "[::1]:80" gives "::1" while
    // "[::1]x" gives none.
    if (!host.empty() && host.front() == '[') {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return std::nullopt;
        host = host.substr(1, close - 1);
    } else if (std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    // A fully qualified "name." compares the same as "name".
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    if (host.empty())
        return std::nullopt;
    return lowercased(std::string(host));
}

std::optional<std::string> LocalHost::authorityOfURL(std::string_view url)
{
    std::size_t scheme = url.find("://");
    // A scheme must have at least one character, and "null" has no "://" at all, so both give
    // none.
    if (scheme == std::string_view::npos || scheme == 0)
        return std::nullopt;
    std::string_view rest = url.substr(scheme + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials in front of the host do not change where the page came from.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty())
        return std::nullopt;
    return lowercased(std::string(authority));
}

bool LocalHost::isThisMachine(const std::string& host, const std::optional<asio::ip::address>& reachedAt)
{
    std::error_code error;
    auto literal = asio::ip::make_address(host, error);
    if (!error) {
        literal = plain(literal);
        return (reachedAt && plain(*reachedAt) == literal) || interfacesHold(literal);
    }
    // Zero-filled and given one byte less than its size, so the name stays terminated even when
    // gethostname truncates it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return false;
    std::string own = lowercased(name);
    // The comparison is exact, so `host` must already be lower-cased, as hostOfAuthority gives it.
    return host == own || host == own + ".local";
}

}
