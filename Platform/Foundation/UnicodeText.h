#pragma once

#include <string_view>

namespace platform {

// Checks on text that arrives as bytes: typed, read from a file or given by a peer.
class UnicodeText {
public:
    // Well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF, no sequence
    // cut short.
    static bool isValidUTF8(std::string_view text);
    // Well-formed UTF-8 whose every character an XML 1.0 document can hold: tab, line feed,
    // carriage return and U+0020 on, less U+FFFE and U+FFFF. A settings file with anything else in
    // it would not read back.
    static bool isXMLText(std::string_view text);
};

}
