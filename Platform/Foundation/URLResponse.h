#pragma once

#include "Platform/Foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The head of the answer a URL connection delivers: from the last address after redirects.
struct URLResponse {
    URL url;
    int statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headerFields;
    // Content-Length when the server gave one.
    std::optional<std::uint64_t> expectedContentLength;

    // Without regard to case; repeated fields joined with ", ".
    std::optional<std::string> headerField(std::string_view name) const;
};

}
