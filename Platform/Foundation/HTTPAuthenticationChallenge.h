#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// One challenge of a WWW-Authenticate or Proxy-Authenticate field: a scheme with either
// name=value parameters or a single token68 (NTLM's base64 message). A field may carry several
// challenges separated by commas, and a response several fields.
struct HTTPAuthenticationChallenge {
    std::string scheme;
    std::vector<std::pair<std::string, std::string>> parameters; // names in lower case, values unquoted
    std::string token68;

    // Names compare without regard to case.
    std::optional<std::string> parameter(std::string_view name) const;

    // Every challenge of every field value given; malformed challenges are skipped, never fatal.
    static std::vector<HTTPAuthenticationChallenge> parse(const std::vector<std::string>& fieldValues);
};

}
