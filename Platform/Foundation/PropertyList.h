#pragma once

#include "Platform/Foundation/Value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// XML property lists. The parser never touches the network, loads no DTD and does not expand
// entities, so a file can only ever describe values.
class PropertyList {
public:
    static std::optional<Value> parse(std::string_view xml);
    static std::optional<Value> readFile(const std::filesystem::path& path);

    // Integers are written as <integer> and floats as <real>; a number's width is not kept in
    // the file (it reads back as the narrowest of 32 or 64 bits that holds it, or a double).
    static std::string serialize(const Value& root);
    // False, leaving the file as it was, when what would be written does not read back: text
    // that XML cannot hold (UnicodeText::isXMLText), or nesting deeper than a reader follows.
    [[nodiscard]] static bool writeFile(const std::filesystem::path& path, const Value& root, mode_t mode = 0644);
    // Whether every string and key in the value is text that a file can hold.
    static bool canHold(const Value& value);
};

}
