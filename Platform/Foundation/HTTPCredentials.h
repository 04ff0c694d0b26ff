#pragma once

#include <optional>
#include <string>

namespace platform {

// What a user proves who they are with: a user name and password, and for schemes that need one
// (NTLM) the account domain. Never logged.
struct HTTPCredentials {
    std::string user;
    std::string password;
    std::optional<std::string> domain;

    bool operator==(const HTTPCredentials&) const = default;
};

}
