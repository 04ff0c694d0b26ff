#pragma once

#include "Platform/Foundation/Data.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Standard base64 (RFC 4648, with padding).
class Base64 {
public:
    static std::string encode(const Data& bytes);
    static std::string encode(std::string_view bytes);
    // Skips white space (property lists wrap their <data> lines); null on any other stray character.
    static std::optional<Data> decode(std::string_view text);
};

}
