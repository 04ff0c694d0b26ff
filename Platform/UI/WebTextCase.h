#pragma once

#include <string>
#include <string_view>

namespace platform {

// CSS text-transform over UTF-8 with Unicode's case mappings (é to É, ß to SS, Greek with its final
// sigma), in no particular language, as a browser does for a page that names none. Bytes that are
// not UTF-8 pass through as they are.
class WebTextCase {
public:
    static std::string uppercase(std::string_view text);
    static std::string lowercase(std::string_view text);
    // The first character of each word in its title case (ǆ to ǅ; ß, which has none of one
    // letter, stays), the rest as it stands.
    static std::string capitalized(std::string_view text);
};

}
