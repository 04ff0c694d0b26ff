#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <cstdint>
#include <optional>
#include <string>

// An absolute http or https address taken apart: what a request sends its message to. Only what
// the request needs: scheme, user information, host, port, and the path with its query.
class KLQURL {
public:
    // Nothing for an address that is not absolute http(s) with a host, or that holds bytes a
    // request line or Host field must not carry.
    static std::optional<KLQURL> parse(const std::string& text);
    // `reference` (a Location value) resolved against this address.
    std::optional<KLQURL> resolve(const std::string& reference) const;

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    bool hasExplicitPort() const { return explicitPort_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    // The path and query, "/" at least: the target of the request line.
    const std::string& target() const { return target_; }
    // The Host field's value.
    std::string hostField() const;
    platform::HTTPOrigin origin() const { return { scheme_, host_, port_ }; }

private:
    std::string text_;
    std::string scheme_;
    std::string user_;
    std::string password_;
    std::string host_;
    std::uint16_t port_ = 0;
    bool explicitPort_ = false;
    std::string target_;
};
