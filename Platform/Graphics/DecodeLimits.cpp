/*
 * Turns each DecodeFailure into a short phrase saying why a decode gave no picture.
 */
#include "Platform/Graphics/DecodeLimits.h"

namespace platform {

const char* decodeFailureText(DecodeFailure failure)
{
    switch (failure) {
    case DecodeFailure::None:
        return "decoded";
    case DecodeFailure::NotThisFormat:
        return "not a picture of this format";
    case DecodeFailure::Malformed:
        return "the data is malformed";
    case DecodeFailure::TooManyPixels:
        return "the header claims more pixels than allowed";
    case DecodeFailure::TooManyScans:
        return "more progressive scans than allowed";
    case DecodeFailure::OverMemoryBudget:
        return "decoding needs more memory than allowed";
    case DecodeFailure::OverDeadline:
        return "decoding took longer than allowed";
    case DecodeFailure::Truncated:
        return "the data ends before the last row";
    }
    // Every named value returns inside the switch, so this is reached only for a value outside the
    // enum's list, such as an integer cast to it.
    return "unknown failure";
}

}
