/*
 * Encodes bytes as standard base64 with padding and decodes it back, using a 256-entry reverse
 * table built at compile time. Decoding shifts six bits at a time into a 24-bit buffer and emits a
 * byte whenever eight are ready.
 */
#include "Platform/Foundation/Base64.h"

#include <array>

namespace platform {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet, '=' among them, map to -1.
constexpr std::array<int, 256> makeReverse()
{
    std::array<int, 256> table {};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr auto reverse = makeReverse();

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}

std::string Base64::encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each whole three-byte group becomes four characters.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned triple = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[triple >> 18 & 63];
        out += alphabet[triple >> 12 & 63];
        out += alphabet[triple >> 6 & 63];
        out += alphabet[triple & 63];
    }
    // One or two bytes may be left over. Example: "Ma" gives 0x4D6100, read as 19, 22 and 4, hence
    // "TWE=".
    std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return out;
    unsigned triple = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2)
        triple |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[triple >> 18 & 63];
    out += alphabet[triple >> 12 & 63];
    out += rest == 2 ? alphabet[triple >> 6 & 63] : '=';
    out += '=';
    return out;
}

std::string Base64::encode(const Data& bytes)
{
    return encode(stringView(bytes));
}

std::optional<Data> Base64::decode(std::string_view text)
{
    Data out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    int padding = 0;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int sextet = reverse[static_cast<unsigned char>(c)];
        // Any data character after an '=' fails.
        if (sextet < 0 || padding > 0)
            return std::nullopt;
        buffer = (buffer << 6 | static_cast<unsigned>(sextet)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits & 0xFF));
        }
    }
    // A single leftover character holds six bits and cannot form a byte. Padding itself is
    // optional, so "TWE" decodes as "TWE=" does.
    if (padding > 2 || bits >= 6)
        return std::nullopt;
    return out;
}

}
