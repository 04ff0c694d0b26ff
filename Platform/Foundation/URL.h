#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An absolute http or https URL taken apart (RFC 3986): scheme and host in lower case, the
// user and password as given (percent-decoded), the port when one was written, the path (never
// empty: "/" at least), and the query and fragment without their marks.
class URL {
public:
    // Null when the text is not an absolute http(s) URL with a host, or holds spaces or control bytes.
    static std::optional<URL> parse(std::string_view text);
    // A reference (absolute, "//host/...", "/path", "path", "?query") against this URL.
    std::optional<URL> resolve(std::string_view reference) const;

    const std::string& scheme() const { return scheme_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    bool hasUserInfo() const { return hasUserInfo_; }
    const std::string& host() const { return host_; }
    std::optional<std::uint16_t> port() const { return port_; }
    // The written port, else 80 or 443.
    std::uint16_t effectivePort() const;
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    HTTPOrigin origin() const;
    // Path and query, as the request line carries them.
    std::string requestTarget() const;
    // The Host field: the host (in brackets for IPv6) and the port when one was written.
    std::string hostField() const;
    // The whole URL again, user information included.
    std::string string() const;

    // Every "%XY" with two hexadecimal digits as the byte it stands for; anything else, a lone
    // "%" too, as written.
    static std::string percentDecoded(std::string_view text);

    bool operator==(const URL& other) const { return string() == other.string(); }

private:
    URL() = default;
    bool setAuthority(std::string_view authority);

    std::string scheme_;
    std::string user_;
    std::string password_;
    bool hasUserInfo_ = false;
    std::string host_;
    std::optional<std::uint16_t> port_;
    std::string path_ = "/";
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}
