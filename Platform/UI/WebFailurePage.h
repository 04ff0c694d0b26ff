#pragma once

#include <string>
#include <string_view>

namespace platform {

struct URLError;

// The short page a web view shows in place of one it cannot show, saying why in words a person
// reads, with the address it was asked for.
struct WebFailurePage {
    static constexpr std::string_view title = "Cannot open the page";

    static std::string reason(const URLError& error);
    static std::string html(std::string_view why, std::string_view address);
};

}
