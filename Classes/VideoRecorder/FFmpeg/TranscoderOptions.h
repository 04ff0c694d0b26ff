#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"

#include <span>
#include <string>
#include <vector>

// The transcoder's command-line syntax: the classic tool's whole table of 114 options, each with
// its arity, so that every name parses as it always did. An argument starting with "-" is an
// option (taking the next argument when it has one); any other argument is an output file.
//
// Settings placed before "-i" describe that input; those placed before an output describe it.
// "-f", the codec choices (including "copy"), "-vn"/"-an", "-map" and "-metadata" apply to the
// next file only; "-s", "-r" and "-pix_fmt" given after the last input hold until the next input,
// and an output without them follows its last input's video; everything else holds for all later
// outputs ("-t" and "-ss" before an input too: they cut what the outputs take from it). Names the
// table lacks go to "default": a generic codec, format or scaler option by that name, else an error.
//
// Only part of the table has an effect here (see `isSupported`); the others parse and make the run
// fail rather than be ignored.
class TranscoderOptions {
public:
    enum Flag : unsigned {
        TakesArgument = 1 << 0,
        Boolean = 1 << 1,
        Video = 1 << 2,
        Audio = 1 << 3,
        Subtitle = 1 << 4,
        Expert = 1 << 5,
        Exits = 1 << 6,
        Grab = 1 << 7,
    };

    struct Entry {
        const char* name;
        unsigned flags;
        const char* help;
        const char* argumentName;
    };

    enum class Outcome {
        Transcode,
        // An informational option printed its text; the run is done and succeeded.
        Answered,
        // Neither an input nor an output: the usage lines were printed.
        Usage,
        Failed,
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        TranscodeJob job;
    };

    static std::span<const Entry> table();
    static bool isSupported(const Entry& entry);

    // Parses `arguments` (the options only, without the program's slot).
    static Result parse(const std::vector<std::string>& arguments);

private:
    class Parser;
};
