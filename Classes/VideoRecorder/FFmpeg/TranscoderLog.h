#pragma once

#include <string>

// FFmpeg's messages and the transcoder's own go to the application's console, and only at or
// above the run's verbosity, which is silence unless the argument vector asks for more
// ("-loglevel" or "-v"). The last error of a run is kept so that a caller can say why it failed.
class TranscoderLog {
public:
    // FFmpeg's levels: -8 quiet, 16 error, 24 warning, 32 info, 48 debug.
    static void beginRun(int level);
    static void setLevel(int level);

    // A failure of the run: remembered, and shown when the run's level shows errors.
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::string lastError();
};
