#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Where a set of credentials is good: a server (or proxy) by host, port and protocol, and the realm
// it named. The method is the authentication method the credentials serve ("Default" for any).
struct HTTPProtectionSpace {
    std::string host;
    std::uint16_t port = 0;
    std::string protocol; // "http" or "https"
    std::string realm;
    bool isProxy = false;
    std::string authenticationMethod = "Default";

    bool operator==(const HTTPProtectionSpace&) const = default;
};

}
