/*
 * Turns a "Range" header into byte ranges for a body of known length: the unit must be "bytes",
 * each comma-separated piece becomes one range clamped to the body, and the whole header is
 * refused when any piece fails, when more than maxRanges are given or when ranges overlap.
 */
#include "Classes/Share/WiFiSharing/HTTPRangeRequest.h"

#include "Clients/TextCase.h"

#include <algorithm>
#include <cctype>

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// An unsigned 64-bit decimal number and nothing else.
std::optional<std::uint64_t> number(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Refuses before the next step would pass UINT64_MAX, so a 30-digit number gives none
        // instead of wrapping.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

using ByteRange = HTTPRangeRequest::ByteRange;

std::optional<ByteRange> rangeOfPiece(std::string_view piece, std::uint64_t length)
{
    // Forms for length 1000: "0-499" gives (0, 500); "900-2000" is cut to (900, 100); "-200" gives
    // the last 200, (800, 200); "500-" gives (500, 500); a bare "7" gives the one byte at 7.
    std::size_t dash = piece.find('-');
    if (dash == std::string_view::npos) {
        auto at = number(piece);
        if (!at || *at >= length)
            return std::nullopt;
        return ByteRange { *at, 1 };
    }
    auto first = number(piece.substr(0, dash));
    auto last = number(piece.substr(dash + 1));
    if (first && last) {
        if (*first > *last || *first >= length)
            return std::nullopt;
        return ByteRange { *first, std::min(*last, length - 1) - *first + 1 };
    }
    if (last) {
        // "bytes=-0" asks for nothing, which no reply can carry.
        if (*last == 0 || *last > length)
            return std::nullopt;
        return ByteRange { length - *last, *last };
    }
    if (first) {
        if (*first >= length)
            return std::nullopt;
        return ByteRange { *first, length - *first };
    }
    return std::nullopt;
}

// Takes a copy so sorting leaves the header's order in the result; touching ranges such as 0-4 and
// 5-9 do not overlap.
bool anyOverlap(std::vector<ByteRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].start < ranges[i - 1].start + ranges[i - 1].length)
            return true;
    }
    return false;
}

}

std::optional<std::vector<ByteRange>> HTTPRangeRequest::parse(std::string_view header, std::uint64_t contentLength)
{
    std::size_t equals = header.find('=');
    if (equals == std::string_view::npos || !clients::equalsIgnoringCase(trimmed(header.substr(0, equals)), "bytes"))
        return std::nullopt;
    std::string_view rest = trimmed(header.substr(equals + 1));
    std::vector<ByteRange> ranges;
    // Runs once even on an empty rest, so "bytes=" fails on its empty piece; a trailing comma
    // fails too, and a 17th range is refused before it is added.
    while (!rest.empty() || ranges.empty()) {
        std::size_t comma = rest.find(',');
        auto range = rangeOfPiece(rest.substr(0, comma), contentLength);
        if (!range || ranges.size() == maxRanges)
            return std::nullopt;
        ranges.push_back(*range);
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
        if (rest.empty())
            return std::nullopt;
    }
    if (anyOverlap(ranges))
        return std::nullopt;
    return ranges;
}
