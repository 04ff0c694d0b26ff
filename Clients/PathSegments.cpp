/*
 * Normalizes a path slash by slash on a stack of segments: empty and "." segments are dropped and
 * ".." pops, while popping an empty stack gives none; "a/./b/../c" gives "a","c" and "/../x" gives
 * none.
 */
#include "Clients/PathSegments.h"

namespace clients {

std::optional<std::vector<std::string>> normalizedPathSegments(std::string_view path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view segment = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.emplace_back(segment);
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return segments;
}

}
