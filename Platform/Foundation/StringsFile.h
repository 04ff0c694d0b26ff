#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A localised string table in the classic text form, UTF-8:
//     /* comment */
//     "key" = "value";   // comment
// Escapes inside quotes: \" \\ \n \t \r and \Uxxxx (a code point in hex).
class StringsFile {
public:
    // Null when the text is not a well-formed table.
    static std::optional<std::map<std::string, std::string>> parse(std::string_view text);
};

}
