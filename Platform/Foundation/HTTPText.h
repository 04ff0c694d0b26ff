#pragma once

#include <string>
#include <string_view>

namespace platform::httptext {

// The small text rules HTTP heads share (RFC 9110's token, field value and optional whitespace).
bool isToken(std::string_view text);
// Tabs and visible bytes only: no line break, no other control byte.
bool isFieldValue(std::string_view text);
std::string_view trimmed(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string lowercased(std::string_view text);

}
