#pragma once

#include <string>

// A failure as the Twitter classes hand it on: the domain it comes from ("HTTP" with the status as
// code, the HTTP client's domain, the XML parser's, or one of the program's own Twitter domains),
// the code within it, and a text for the console.
struct ZWTwitterError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};
