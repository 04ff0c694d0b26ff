#pragma once

#include <cstddef>

namespace platform {

// What a decoder may spend on one picture or movie. Pictures and movies from outside (imports,
// downloads, files found in folders, uploads) can be made to cost far more than their size
// suggests: a header claiming a huge picture, hundreds of progressive scans over it, or a
// stream that ends early. The camera's own frames are trusted.
struct DecodeLimits {
    // Pixels of the source as its header gives them, before any scaling; 0 for no limit.
    long long maximumPixels = 0;
    // Progressive JPEG scans; 0 for no limit.
    int maximumScans = 0;
    // Bytes the decoder itself may hold, output included; 0 for no limit.
    std::size_t maximumMemory = 0;
    // Processor seconds the whole decode may take; 0 for no limit.
    double maximumSeconds = 0;
    // Whether a picture whose data ends before its last row is shown with the rest filled in.
    bool acceptsTruncated = true;

    // The camera's own frames and the application's bundle.
    static DecodeLimits trusted() { return {}; }
    // Anything else. Real photos use about ten scans; 100 leaves room for odd encoders while a
    // crafted file stops long before it keeps a core busy.
    static DecodeLimits outside() { return { 40'000'000, 100, 256u << 20, 2.0, false }; }
};

// Why a decode gave no picture.
enum class DecodeFailure {
    None,
    NotThisFormat,
    Malformed,
    TooManyPixels,
    TooManyScans,
    OverMemoryBudget,
    OverDeadline,
    Truncated,
};

const char* decodeFailureText(DecodeFailure failure);

}
