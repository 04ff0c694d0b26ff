#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The handset's text encodings, by their numbers, with their IANA character set names and a
// converter (iconv) between each and UTF-8, the encoding of every text inside the program.
class StringEncoding {
public:
    static constexpr std::uint32_t ASCII = 1;
    static constexpr std::uint32_t UTF8 = 4;
    static constexpr std::uint32_t ISOLatin1 = 5;

    // Case-insensitive, with or without surrounding double quotes; null for a name not known.
    static std::optional<std::uint32_t> forIANAName(std::string_view name);
    static std::optional<std::string> ianaName(std::uint32_t encoding);
    // Null when the bytes are not valid in the encoding (or it is not known).
    static std::optional<std::string> decode(std::string_view bytes, std::uint32_t encoding);
    // Null when the text has a character the encoding cannot hold (or it is not known).
    static std::optional<std::string> encode(std::string_view utf8, std::uint32_t encoding);
    // Bytes of the UTF-8 sequence that starts with `lead` (1 for a byte that starts none).
    static std::size_t utf8SequenceLength(unsigned char lead);
};

}
