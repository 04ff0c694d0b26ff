#pragma once

#include <string>
#include <system_error>

// Why a socket closed: an error of the socket layer itself ("TarnSocketErrorDomain") or of the
// system underneath.
struct TarnSocketError {
    enum Code {
        CFSocketError = -1,
        CanceledError = 1,
        ReadMaxedOutError = 2,
        ReadTimeoutError = 3,
        WriteTimeoutError = 4,
    };

    std::string domain;
    int code = 0;
    std::string description;

    static TarnSocketError ofLayer(Code code);
    // None for a clean end of input.
    static TarnSocketError fromSystem(std::error_code error);
};
