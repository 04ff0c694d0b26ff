#pragma once

#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterError.h"
#include "Platform/Foundation/URLError.h"

// The Twitter error values the share screen, the follow prompt and the Twitter screens share.
namespace NXTwitterErrors {

inline constexpr const char* InternalParseErrorDomain = "Internal Parse Error";
inline constexpr int InternalParseErrorCode = -1000;
inline constexpr const char* UnknownTwitVidErrorDomain = "UnknownTwitVidError";
inline constexpr int UnknownTwitVidErrorCode = -1011;
inline constexpr const char* FileMissingDomain = "FileMissingDomain";
inline constexpr int FileMissingCode = 6;
// A sign-in or follow failure with this code is shown without any alert; nothing produces it.
inline constexpr int ReservedLoginErrorCode = -1010;
inline constexpr const char* NotAuthorizedDomain = "Not Authorized";
inline constexpr int NotAuthorizedCode = 1001;
// The domain of a request that failed below HTTP, with the platform's URL error code.
inline constexpr const char* URLErrorDomain = "URLError";

// Whether a request failed for want of a connection: none made, no answer in time, or one lost on
// the way (a failed secure handshake included). Only such a failure is told as the network alert;
// a service that answered, whatever it said, refused.
inline bool isConnectionFailure(const ZWTwitterError& error)
{
    using platform::URLError;
    if (error.domain != URLErrorDomain)
        return false;
    for (int code : { URLError::timedOut, URLError::cannotFindHost, URLError::cannotConnectToHost,
             URLError::networkConnectionLost, URLError::notConnectedToInternet, URLError::secureConnectionFailed })
        if (error.code == code)
            return true;
    return false;
}

}
