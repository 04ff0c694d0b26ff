#pragma once

#include "Platform/Foundation/Value.h"

#include <string>
#include <string_view>

// The pieces of a search address. Every value is escaped on its own, so that nothing a person
// types (an "&", a "#", a "+") can add a parameter or end the query early.
class BingQueryText {
public:
    // "&Name=value" for a key the dictionary holds, else nothing: texts escaped, decimals with six
    // places, whole numbers as they are.
    static std::string parameter(const platform::Dictionary& values, std::string_view key, std::string_view name);
    // Every byte outside the unreserved set as %XX of its UTF-8 bytes.
    static std::string escaped(std::string_view text);
};
