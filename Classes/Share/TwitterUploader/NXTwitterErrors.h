#pragma once

#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterError.h"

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

}
