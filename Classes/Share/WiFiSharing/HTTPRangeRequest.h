#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The byte ranges of a "Range" header, in the header's order, for a body of a given length.
class HTTPRangeRequest {
public:
    struct ByteRange {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        bool operator==(const ByteRange&) const = default;
    };

    // More ranges than this in one request answer the whole body instead.
    static constexpr std::size_t maxRanges = 16;

    // None when the header is not accepted: a unit other than bytes, a range that does not fit
    // the body, ranges that overlap, or too many of them.
    static std::optional<std::vector<ByteRange>> parse(std::string_view header, std::uint64_t contentLength);
};
