/*
 * Reads a service address from the settings with a fallback, and trims typed text: trimmedText
 * drops spaces, tabs and line ends at both ends, so "  a b\n" gives "a b" and blank input gives
 * "".
 */
#include "Clients/ServiceSettings.h"

#include "Platform/Foundation/UserDefaults.h"

std::string serviceSetting(std::string_view key, const char* publicAddress)
{
    auto value = platform::UserDefaults::standard().stringForKey(key);
    return value && !value->empty() ? *value : publicAddress;
}

std::string trimmedText(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}
