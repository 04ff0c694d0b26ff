#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace clients {

// ASCII only, whatever the locale: protocol words are ASCII, and a server compares them in every
// request, where a call into the locale's tables per character shows.
constexpr char asciiLowercase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Protocol words (header names, units, command words) compare in ASCII without case.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return asciiLowercase(x) == asciiLowercase(y);
    });
}

inline std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), asciiLowercase);
    return text;
}

}
