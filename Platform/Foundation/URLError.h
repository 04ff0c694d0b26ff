#pragma once

#include <string>
#include <system_error>

namespace platform {

// Why a URL connection failed, in the platform's negative codes.
struct URLError {
    static constexpr int cancelled = -999;
    static constexpr int badURL = -1000;
    static constexpr int timedOut = -1001;
    static constexpr int cannotFindHost = -1003;
    static constexpr int cannotConnectToHost = -1004;
    static constexpr int networkConnectionLost = -1005;
    static constexpr int httpTooManyRedirects = -1007;
    static constexpr int resourceUnavailable = -1008;
    static constexpr int notConnectedToInternet = -1009;
    static constexpr int badServerResponse = -1011;
    static constexpr int userCancelledAuthentication = -1012;
    static constexpr int dataLengthExceedsMaximum = -1103;
    static constexpr int secureConnectionFailed = -1200;

    int code = 0;
    std::string description;

    static URLError withCode(int code);
    // The code for a failure of the transport below.
    static URLError fromErrorCode(const std::error_code& error);
};

}
