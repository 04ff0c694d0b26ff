/*
 * Turns a folder or file name into a media id.
 */
#include "Classes/Share/WiFiSharing/VKSharedMedia.h"

#include <charconv>
#include <string>

std::optional<long> VKSharedMedia::mediaIDFromText(std::string_view text)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The round trip refuses "042", which parses as 42.
    if (error != std::errc() || end != text.data() + text.size() || std::to_string(value) != text)
        return std::nullopt;
    return value;
}
