#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// The segments of a slash-separated path with empty and "." segments dropped and each ".."
// taking back the segment before it; none when a ".." would climb above the start.
std::optional<std::vector<std::string>> normalizedPathSegments(std::string_view path);

}
