#pragma once

#include <string_view>

namespace clients {

// Whether the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing past
// U+10FFFF. Names and commands from peers must be, before they reach a file system or a page.
bool isValidUTF8(std::string_view text);

}
