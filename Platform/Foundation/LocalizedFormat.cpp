/*
 * Fills printf-like formats from typed arguments, checking each conversion against its argument's
 * kind before any text is returned, and falls back from the localised text to the key and then to
 * a plain join.
 */
#include "Platform/Foundation/LocalizedFormat.h"

#include "Platform/Foundation/Bundle.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 5> numberConversions { "ld", "lld", "d", "i", "u" };
constexpr std::array<std::string_view, 2> textConversions { "@", "s" };

// The length of the conversion of `kind` at the start of `rest`, or 0.
template <std::size_t N>
std::size_t conversionLength(std::string_view rest, const std::array<std::string_view, N>& conversions)
{
    for (auto conversion : conversions) {
        if (rest.starts_with(conversion))
            return conversion.size();
    }
    return 0;
}

}

std::optional<std::string> fillFormat(std::string_view format, const std::vector<FormatArgument>& arguments)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') {
            out += format[at];
            continue;
        }
        const auto rest = format.substr(at + 1);
        if (rest.starts_with('%')) {
            out += '%';
            ++at;
            continue;
        }
        // More conversions than arguments rejects the format, as does a '%' with an unknown or
        // missing conversion, such as a trailing '%' or "%5d".
        if (next == arguments.size())
            return std::nullopt;
        const auto& argument = arguments[next++];
        std::size_t length = 0;
        if (const auto* number = std::get_if<std::int64_t>(&argument)) {
            length = conversionLength(rest, numberConversions);
            out += std::to_string(*number);
        } else {
            length = conversionLength(rest, textConversions);
            out += std::get<std::string>(argument);
        }
        // The argument was already appended, but the partial text is dropped with the nullopt. "%d
        // of %@" with {3, "files"} gives "3 of files", while "%@" with {3} fails here.
        if (length == 0)
            return std::nullopt;
        at += length;
    }
    // Fewer conversions than arguments fails too, so every argument is used exactly once.
    if (next != arguments.size())
        return std::nullopt;
    return out;
}

std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& arguments)
{
    if (auto filled = fillFormat(platform::localizedString(key), arguments))
        return *filled;
    if (auto filled = fillFormat(key, arguments))
        return *filled;
    // Last resort: "Saved" with {2, "a.txt"} becomes "Saved 2 a.txt".
    std::string joined(key);
    for (const auto& argument : arguments) {
        joined += ' ';
        if (const auto* number = std::get_if<std::int64_t>(&argument))
            joined += std::to_string(*number);
        else
            joined += std::get<std::string>(argument);
    }
    return joined;
}
