/*
 * Picks the layout width out of a viewport meta content string: each width property is read as
 * device-width or a positive number clamped to 200 to 10,000, and the last one found decides.
 */
#include "Platform/UI/WebViewport.h"

#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

using httptext::equalsIgnoringCase;
using httptext::trimmed;

constexpr int narrowest = 200;
constexpr int widest = 10000;

std::optional<int> widthOf(std::string_view value, int viewWidth)
{
    if (equalsIgnoringCase(value, "device-width"))
        return viewWidth;
    double width = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), width);
    // Rejects text that is not a number, zero, negatives and NaN, since NaN fails width > 0; a
    // number followed by other text, such as 300px, reads as 300.
    if (error != std::errc() || end == value.data() || !(width > 0))
        return std::nullopt;
    return static_cast<int>(std::clamp(width, double(narrowest), double(widest)));
}

}

std::optional<int> WebViewport::layoutWidth(std::string_view content, int viewWidth)
{
    // Properties are "name=value", apart by commas (or, as some pages write them, semicolons).
    std::optional<int> width;
    while (!content.empty()) {
        const auto end = content.find_first_of(",;");
        const std::string_view property = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        const auto equals = property.find('=');
        if (equals == std::string_view::npos || !equalsIgnoringCase(trimmed(property.substr(0, equals)), "width"))
            continue;
        // A later width replaces an earlier one, even with nullopt: "width=500, width=abc" gives
        // no width.
        width = widthOf(trimmed(property.substr(equals + 1)), viewWidth);
    }
    return width;
}

}
