#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What one argument vector asks the transcoder to do, as the option parser leaves it.
struct TranscodeRate {
    int numerator = 0;
    int denominator = 0;

    bool isSet() const { return numerator > 0 && denominator > 0; }
};

using TranscodeNamedOptions = std::vector<std::pair<std::string, std::string>>;

// One "-map": streams of an input by position, or by kind ('v', 'a') and position among that kind.
struct TranscodeStreamMap {
    int input = 0;
    char kind = 0;
    // -1: every stream (of the kind).
    int index = -1;
};

struct TranscodeInputSpec {
    std::string path;
    std::string format;
    // What a raw input cannot tell by itself.
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    TranscodeRate frameRate;
    std::string videoDecoder;
    std::string audioDecoder;
    TranscodeNamedOptions codecOptions;
};

struct TranscodeOutputSpec {
    std::string path;
    std::string format;
    // Inputs given before this output; its streams come from them.
    int inputCount = 0;

    bool videoDisabled = false;
    bool audioDisabled = false;
    // Subtitles are never carried; "-sn" lets "-map" pass over them.
    bool subtitlesDisabled = false;
    bool copyVideo = false;
    bool copyAudio = false;
    std::string videoEncoder;
    std::string audioEncoder;

    // Unset values follow the last input before this output that has video.
    int width = 0;
    int height = 0;
    TranscodeRate frameRate;
    std::string pixelFormat;

    int maxVideoFrames = INT_MAX;
    int maxAudioFrames = INT_MAX;
    // "-ss" and "-t" in microseconds: what lies before the start is dropped, and the output ends
    // `duration` later (0: at the end of its inputs).
    std::int64_t startTime = 0;
    std::int64_t duration = 0;
    // "-fs" in bytes, 0 for none: nothing more is written once the file has reached it.
    std::int64_t fileSizeLimit = 0;
    // "-shortest": the output ends with the first of its streams to end.
    bool shortest = false;
    // Streams chosen with "-map"; none means the first video and audio streams of the inputs.
    std::vector<TranscodeStreamMap> maps;
    TranscodeNamedOptions metadata;
    // Display aspect ratio ("-aspect"); unset keeps the source's.
    TranscodeRate aspectRatio;
    std::int64_t videoBitRate = 0;
    // A fixed quantiser: "-sameq" is 2, "-qscale" gives its own; 0 leaves rate control on.
    double quantiser = 0;
    bool intraOnly = false;
    int threads = 1;
    // Audio encoding ("-ab", "-ar", "-ac"); 0 keeps the encoder's default or the source's value.
    std::int64_t audioBitRate = 0;
    int sampleRate = 0;
    int channels = 0;
    // Codec options by name ("-dct", "-idct", ...), for the encoders and decoders that know them.
    TranscodeNamedOptions codecOptions;
    TranscodeNamedOptions formatOptions;
    // Scaler options by name ("-sws_flags", ...), for the frames this output rescales.
    TranscodeNamedOptions scalerOptions;
};

struct TranscodeJob {
    std::vector<TranscodeInputSpec> inputs;
    std::vector<TranscodeOutputSpec> outputs;
    bool overwriteOutputs = false;
    bool benchmark = false;
};
