/*
 * Validates text by decoding one UTF-8 character at a time and testing each; the first malformed
 * sequence or rejected character ends the walk with false, and empty text passes.
 */
#include "Platform/Foundation/UnicodeText.h"

#include <optional>

namespace platform {

namespace {

// The character that begins at `at`, moving `at` past it; none when the bytes there are not
// well-formed UTF-8.
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // The lead byte's high bits give one to three continuation bytes and its low bits the start of
    // the value; a continuation byte or 0xF8 and above in lead position fails.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Every continuation byte must lie inside the text: a two-byte lead as the last byte gives at
    // + 1 == size and fails.
    if (at + extra >= text.size())
        return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
    // Overlong forms fail by the smallest value their length may encode, e.g. C0 80 decodes to 0,
    // below 0x80; surrogates and values past U+10FFFF fail too.
    if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    at += extra + 1;
    return value;
}

bool isXMLCharacter(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

template <typename Accept> bool everyCharacter(std::string_view text, Accept accept)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto character = nextCharacter(text, at);
        if (!character || !accept(*character))
            return false;
    }
    return true;
}

}

bool UnicodeText::isValidUTF8(std::string_view text)
{
    return everyCharacter(text, [](char32_t) { return true; });
}

bool UnicodeText::isXMLText(std::string_view text)
{
    return everyCharacter(text, isXMLCharacter);
}

}
