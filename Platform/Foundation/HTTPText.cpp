/*
 * Byte-level tests and case helpers for HTTP head text. Each works on its argument alone and keeps
 * no state, and each casts to unsigned char so that bytes of 0x80 and above never reach the
 * <cctype> functions as negative values.
 */
#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <cctype>

namespace platform::httptext {

bool isToken(std::string_view text)
{
    // The empty text is no token; otherwise every byte must be a letter, a digit or one of the
    // listed marks, so "Content-Length" passes and "a b" fails.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c))
            || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool isFieldValue(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // An empty text passes, and bytes of 0x80 and above are accepted.
        return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
    });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string lowercased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}
