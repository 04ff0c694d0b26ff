#pragma once

#include <string>

namespace platform {

// What went wrong in the capture stand-in: the domain and code a caller may test, and the text a
// person is shown.
struct CaptureError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};

// The domain of every error the capture stand-in makes up itself.
inline constexpr const char* CaptureErrorDomain = "CaptureErrorDomain";

}
