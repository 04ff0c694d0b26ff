#include "Classes/VideoRecorder/FFmpeg/TranscoderOptions.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"

#include "Platform/Foundation/Console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/eval.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

using F = TranscoderOptions::Flag;
constexpr unsigned Arg = F::TakesArgument;
constexpr unsigned Bool = F::Boolean;
constexpr unsigned V = F::Video;
constexpr unsigned A = F::Audio;
constexpr unsigned S = F::Subtitle;
constexpr unsigned X = F::Expert;
constexpr unsigned Exit = F::Exits;
constexpr unsigned G = F::Grab;

constexpr TranscoderOptions::Entry optionTable[] = {
    { "L", Exit, "show the licence", "" },
    { "h", Exit, "show help", "" },
    { "?", Exit, "show help", "" },
    { "help", Exit, "show help", "" },
    { "-help", Exit, "show help", "" },
    { "version", Exit, "show the library versions", "" },
    { "formats", Exit, "list the container formats", "" },
    { "codecs", Exit, "list the codecs", "" },
    { "bsfs", Exit, "list the bitstream filters", "" },
    { "protocols", Exit, "list the protocols", "" },
    { "filters", Exit, "list the filters", "" },
    { "pix_fmts", Exit, "list the pixel formats", "" },
    { "loglevel", Arg, "how much to log", "level" },
    { "f", Arg, "force the format of the next file", "fmt" },
    { "i", Arg, "input file", "filename" },
    { "y", Bool, "overwrite output files", "" },
    { "map", Arg | X, "take an output stream from input file.stream", "file:stream[:syncfile:syncstream]" },
    { "map_meta_data", Arg | X, "take an output file's metadata from an input file", "outfile:infile" },
    { "t", Arg, "stop after this duration", "duration" },
    { "fs", Arg, "stop at this file size", "limit_size" },
    { "ss", Arg, "start at this position", "time_off" },
    { "itsoffset", Arg, "shift the input's time stamps", "time_off" },
    { "itsscale", Arg | X, "scale the input's time stamps", "stream:scale" },
    { "timestamp", Arg, "recording time stamp", "time" },
    { "metadata", Arg, "add metadata", "string=string" },
    { "dframes", Arg, "stop after this many data frames", "number" },
    { "benchmark", Bool | X, "print the processor time used", "" },
    { "dump", Bool | X, "dump each input packet", "" },
    { "hex", Bool | X, "dump packets in hexadecimal too", "" },
    { "re", Bool | X, "read the input at its own rate", "" },
    { "loop_input", Bool | X, "loop over the input", "" },
    { "loop_output", Arg | X, "how often an animated output loops", "" },
    { "v", Arg, "how much to log", "number" },
    { "target", Arg, "preset for a target medium", "type" },
    { "threads", Arg | X, "codec threads", "count" },
    { "vsync", Arg | X, "video sync method", "" },
    { "async", Arg | X, "audio sync method", "" },
    { "adrift_threshold", Arg | X, "audio drift before it is corrected", "threshold" },
    { "vglobal", Arg | X, "global video header placement", "" },
    { "copyts", Bool | X, "keep the input time stamps", "" },
    { "shortest", Bool | X, "end with the shortest stream", "" },
    { "dts_delta_threshold", Arg | X, "time stamp jump that counts as a discontinuity", "threshold" },
    { "programid", Arg | X, "program id of MPEG transport streams", "" },
    { "xerror", Bool, "stop at the first decoding error", "" },
    { "copyinkf", Bool | X, "copy non-key frames at the start", "" },
    { "b", Arg | V, "video bit rate", "bitrate" },
    { "vb", Arg | V, "video bit rate", "bitrate" },
    { "vframes", Arg | V, "stop after this many video frames", "number" },
    { "r", Arg | V, "frame rate", "rate" },
    { "s", Arg | V, "frame size", "size" },
    { "aspect", Arg | V, "display aspect ratio", "aspect" },
    { "pix_fmt", Arg | V | X, "pixel format", "format" },
    { "croptop", Arg | V, "rows cropped at the top", "size" },
    { "cropbottom", Arg | V, "rows cropped at the bottom", "size" },
    { "cropleft", Arg | V, "columns cropped on the left", "size" },
    { "cropright", Arg | V, "columns cropped on the right", "size" },
    { "padtop", Arg | V, "rows padded at the top", "size" },
    { "padbottom", Arg | V, "rows padded at the bottom", "size" },
    { "padleft", Arg | V, "columns padded on the left", "size" },
    { "padright", Arg | V, "columns padded on the right", "size" },
    { "padcolor", Arg | V, "padding colour", "color" },
    { "intra", Bool | V | X, "every frame a key frame", "" },
    { "vn", Bool | V, "no video", "" },
    { "vdt", Arg | V | X, "video frames to discard", "n" },
    { "qscale", Arg | V | X, "fixed quantiser", "q" },
    { "rc_override", Arg | V | X, "rate control per frame range", "override" },
    { "vcodec", Arg | V, "video codec, or copy", "codec" },
    { "me_threshold", Arg | V | X, "motion estimation threshold", "threshold" },
    { "sameq", Bool | V, "same quality as the source", "" },
    { "pass", Arg | V, "pass of a two-pass encode", "n" },
    { "passlogfile", Arg | V, "log file of a two-pass encode", "file" },
    { "deinterlace", Bool | V | X, "deinterlace", "" },
    { "psnr", Bool | V | X, "compute the signal-to-noise ratio", "" },
    { "vstats", V | X, "write encoding statistics", "" },
    { "vstats_file", Arg | V | X, "write encoding statistics to this file", "file" },
    { "intra_matrix", Arg | V | X, "intra quantisation matrix", "matrix" },
    { "inter_matrix", Arg | V | X, "inter quantisation matrix", "matrix" },
    { "top", Arg | V | X, "which field comes first", "" },
    { "dc", Arg | V | X, "intra DC precision", "precision" },
    { "vtag", Arg | V | X, "video four-character code", "fourcc/tag" },
    { "newvideo", V, "add a video stream to the last output", "" },
    { "vlang", Arg | V, "video language", "code" },
    { "qphist", Bool | V | X, "show a quantiser histogram", "" },
    { "force_fps", Bool | V | X, "keep the given frame rate exactly", "" },
    { "ab", Arg | A, "audio bit rate", "bitrate" },
    { "aframes", Arg | A, "stop after this many audio frames", "number" },
    { "aq", Arg | A, "audio quality", "quality" },
    { "ar", Arg | A, "audio sample rate", "rate" },
    { "ac", Arg | A, "audio channels", "channels" },
    { "an", Bool | A, "no audio", "" },
    { "acodec", Arg | A, "audio codec, or copy", "codec" },
    { "atag", Arg | A | X, "audio four-character code", "fourcc/tag" },
    { "vol", Arg | A, "audio volume (256 unchanged)", "volume" },
    { "newaudio", A, "add an audio stream to the last output", "" },
    { "alang", Arg | A, "audio language", "code" },
    { "sample_fmt", Arg | A | X, "audio sample format", "format" },
    { "sn", Bool | S, "no subtitles", "" },
    { "scodec", Arg | S, "subtitle codec, or copy", "codec" },
    { "newsubtitle", S, "add a subtitle stream to the last output", "" },
    { "slang", Arg | S, "subtitle language", "code" },
    { "stag", Arg | S | X, "subtitle four-character code", "fourcc/tag" },
    { "vc", Arg | V | X | G, "capture channel", "channel" },
    { "tvstd", Arg | V | X | G, "television standard", "standard" },
    { "isync", Bool | X | G, "sync the capture inputs", "" },
    { "muxdelay", Arg | X, "largest demux-decode delay", "seconds" },
    { "muxpreload", Arg | X, "initial demux-decode delay", "seconds" },
    { "absf", Arg | A | X, "audio bitstream filter", "bitstream_filter" },
    { "vbsf", Arg | V | X, "video bitstream filter", "bitstream_filter" },
    { "sbsf", Arg | S | X, "subtitle bitstream filter", "bitstream_filter" },
    { "apre", Arg | A | X, "audio preset", "preset" },
    { "vpre", Arg | V | X, "video preset", "preset" },
    { "spre", Arg | S | X, "subtitle preset", "preset" },
    { "fpre", Arg | X, "preset file", "filename" },
    { "default", Arg | A | V | X, "a codec or format option by name", "" },
};

static_assert(std::size(optionTable) == 114);

const TranscoderOptions::Entry* findEntry(const std::string& name)
{
    for (const auto& entry : optionTable)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

std::optional<int> parseInteger(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> parseLogLevel(const std::string& text)
{
    static const std::pair<const char*, int> names[] = {
        { "quiet", AV_LOG_QUIET },
        { "panic", AV_LOG_PANIC },
        { "fatal", AV_LOG_FATAL },
        { "error", AV_LOG_ERROR },
        { "warning", AV_LOG_WARNING },
        { "info", AV_LOG_INFO },
        { "verbose", AV_LOG_VERBOSE },
        { "debug", AV_LOG_DEBUG },
    };
    for (const auto& [name, level] : names)
        if (text == name)
            return level;
    return parseInteger(text);
}

void printUsage()
{
    platform::print("Hyper fast Audio and Video encoder\n");
    platform::print("usage: ffmpeg [options] [[infile options] -i infile]... {[outfile options] outfile}...\n\n");
}

void printHelp()
{
    printUsage();
    for (const auto& entry : optionTable) {
        if (!TranscoderOptions::isSupported(entry))
            continue;
        const std::string left = std::string("-") + entry.name + (*entry.argumentName ? " " : "") + entry.argumentName;
        platform::print("%-20s %s\n", left.c_str(), entry.help);
    }
}

struct Library {
    const char* name;
    unsigned (*version)();
    const char* (*licence)();
};

constexpr Library libraries[] = {
    { "libavutil", avutil_version, avutil_license },
    { "libavcodec", avcodec_version, avcodec_license },
    { "libavformat", avformat_version, avformat_license },
    { "libswscale", swscale_version, swscale_license },
};

void printVersions()
{
    for (const Library& library : libraries) {
        const unsigned version = library.version();
        platform::print("%-12s %u.%u.%u\n", library.name, version >> 16, (version >> 8) & 0xff, version & 0xff);
    }
}

void printLicences()
{
    for (const Library& library : libraries)
        platform::print("%-12s %s\n", library.name, library.licence());
}

} // namespace

class TranscoderOptions::Parser {
public:
    using Handler = bool (Parser::*)(const std::string& name, const std::string& value);

    static Handler handlerFor(const std::string& name)
    {
        static const std::pair<const char*, Handler> handlers[] = {
            { "L", &Parser::licence },
            { "version", &Parser::version },
            { "h", &Parser::help },
            { "?", &Parser::help },
            { "help", &Parser::help },
            { "-help", &Parser::help },
            { "loglevel", &Parser::logLevel },
            { "v", &Parser::logLevel },
            { "f", &Parser::format },
            { "i", &Parser::input },
            { "y", &Parser::overwrite },
            { "benchmark", &Parser::benchmark },
            { "threads", &Parser::threads },
            { "b", &Parser::bitRate },
            { "vb", &Parser::bitRate },
            { "vframes", &Parser::frameLimit },
            { "aframes", &Parser::frameLimit },
            { "r", &Parser::frameRate },
            { "s", &Parser::frameSize },
            { "pix_fmt", &Parser::pixelFormat },
            { "intra", &Parser::intra },
            { "vn", &Parser::disable },
            { "an", &Parser::disable },
            { "sn", &Parser::disable },
            { "qscale", &Parser::quantiser },
            { "sameq", &Parser::quantiser },
            { "vcodec", &Parser::codec },
            { "acodec", &Parser::codec },
            { "default", &Parser::namedOption },
        };
        for (const auto& [handlerName, handler] : handlers)
            if (name == handlerName)
                return handler;
        return nullptr;
    }

    Result run(const std::vector<std::string>& arguments)
    {
        for (std::size_t index = 0; index < arguments.size() && result_.outcome == Outcome::Transcode;) {
            const std::string& argument = arguments[index++];
            if (argument.size() < 2 || argument[0] != '-') {
                output(argument);
                continue;
            }
            std::string name = argument.substr(1);
            const Entry* entry = findEntry(name);
            if (!entry)
                entry = findEntry("default");
            std::string value;
            if (entry->flags & TakesArgument) {
                if (index == arguments.size())
                    return failed("missing argument for option '%s'", name.c_str());
                value = arguments[index++];
            }
            const Handler handler = handlerFor(entry->name);
            if (!handler)
                return failed("option '-%s' is not supported", name.c_str());
            if (!(this->*handler)(name, value))
                return std::move(result_);
        }
        if (result_.outcome != Outcome::Transcode)
            return std::move(result_);
        if (result_.job.outputs.empty() && result_.job.inputs.empty()) {
            printUsage();
            result_.outcome = Outcome::Usage;
            return std::move(result_);
        }
        if (result_.job.outputs.empty())
            return failed("at least one output file must be given");
        if (result_.job.inputs.empty())
            return failed("at least one input file must be given");
        return std::move(result_);
    }

private:
    bool fail(const char* format, const char* detail = "")
    {
        TranscoderLog::error(format, detail);
        result_.outcome = Outcome::Failed;
        return false;
    }

    Result failed(const char* format, const char* detail = "")
    {
        fail(format, detail);
        return std::move(result_);
    }

    bool answer()
    {
        result_.outcome = Outcome::Answered;
        return false;
    }

    bool version(const std::string&, const std::string&)
    {
        printVersions();
        return answer();
    }

    bool licence(const std::string&, const std::string&)
    {
        printLicences();
        return answer();
    }

    bool help(const std::string&, const std::string&)
    {
        printHelp();
        return answer();
    }

    bool logLevel(const std::string&, const std::string& value)
    {
        const auto level = parseLogLevel(value);
        if (!level)
            return fail("invalid log level '%s'", value.c_str());
        TranscoderLog::setLevel(*level);
        return true;
    }

    bool format(const std::string&, const std::string& value)
    {
        nextFormat_ = value;
        return true;
    }

    bool overwrite(const std::string&, const std::string&)
    {
        result_.job.overwriteOutputs = true;
        return true;
    }

    bool benchmark(const std::string&, const std::string&)
    {
        result_.job.benchmark = true;
        return true;
    }

    bool threads(const std::string&, const std::string& value)
    {
        const auto count = parseInteger(value);
        if (!count || *count < 0)
            return fail("invalid thread count '%s'", value.c_str());
        settings_.threads = *count;
        return true;
    }

    bool bitRate(const std::string&, const std::string& value)
    {
        char* end = nullptr;
        const double rate = av_strtod(value.c_str(), &end);
        if (end == value.c_str() || *end || rate <= 0 || rate > 1e12)
            return fail("invalid bit rate '%s'", value.c_str());
        settings_.videoBitRate = static_cast<std::int64_t>(rate);
        return true;
    }

    bool frameLimit(const std::string& name, const std::string& value)
    {
        const auto limit = parseInteger(value);
        if (!limit || *limit < 0)
            return fail("invalid frame count '%s'", value.c_str());
        (name == "vframes" ? settings_.maxVideoFrames : settings_.maxAudioFrames) = *limit;
        return true;
    }

    bool frameRate(const std::string&, const std::string& value)
    {
        AVRational rate;
        if (av_parse_video_rate(&rate, value.c_str()) < 0 || rate.num <= 0 || rate.den <= 0)
            return fail("invalid frame rate '%s'", value.c_str());
        settings_.frameRate = { rate.num, rate.den };
        return true;
    }

    bool frameSize(const std::string&, const std::string& value)
    {
        int width = 0;
        int height = 0;
        if (av_parse_video_size(&width, &height, value.c_str()) < 0)
            return fail("invalid frame size '%s'", value.c_str());
        settings_.width = width;
        settings_.height = height;
        return true;
    }

    bool pixelFormat(const std::string&, const std::string& value)
    {
        if (av_get_pix_fmt(value.c_str()) == AV_PIX_FMT_NONE)
            return fail("unknown pixel format '%s'", value.c_str());
        settings_.pixelFormat = value;
        return true;
    }

    bool intra(const std::string&, const std::string&)
    {
        settings_.intraOnly = true;
        return true;
    }

    bool disable(const std::string& name, const std::string&)
    {
        // Subtitles are never carried, so "-sn" always holds.
        if (name == "vn")
            settings_.videoDisabled = true;
        else if (name == "an")
            settings_.audioDisabled = true;
        return true;
    }

    bool quantiser(const std::string& name, const std::string& value)
    {
        if (name == "sameq") {
            // The old tool took each frame's quantiser from the decoded input; raw input has none,
            // so every frame got the smallest quantiser.
            sameQuality_ = true;
            return true;
        }
        char* end = nullptr;
        const double q = av_strtod(value.c_str(), &end);
        if (end == value.c_str() || *end || q <= 0 || q > 255)
            return fail("quantiser '%s' must lie above 0 and at most 255", value.c_str());
        settings_.quantiser = q;
        return true;
    }

    bool codec(const std::string& name, const std::string& value)
    {
        const bool video = name == "vcodec";
        if (value == "copy")
            (video ? settings_.copyVideo : settings_.copyAudio) = true;
        else
            (video ? nextVideoCodec_ : nextAudioCodec_) = value;
        return true;
    }

    bool namedOption(const std::string& name, const std::string& value)
    {
        const std::pair<const AVClass*, TranscodeNamedOptions*> kinds[] = {
            { avcodec_get_class(), &settings_.codecOptions },
            { avformat_get_class(), &settings_.formatOptions },
            { sws_get_class(), &settings_.scalerOptions },
        };
        for (auto [optionClass, options] : kinds)
            if (av_opt_find(&optionClass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
                options->emplace_back(name, value);
                return true;
            }
        return fail("unrecognized option '%s'", name.c_str());
    }

    bool input(const std::string&, const std::string& path)
    {
        TranscodeInputSpec spec;
        spec.path = path;
        spec.format = std::exchange(nextFormat_, {});
        spec.pixelFormat = settings_.pixelFormat;
        spec.width = settings_.width;
        spec.height = settings_.height;
        spec.frameRate = settings_.frameRate;
        spec.videoDecoder = std::exchange(nextVideoCodec_, {});
        spec.audioDecoder = std::exchange(nextAudioCodec_, {});
        spec.codecOptions = settings_.codecOptions;
        result_.job.inputs.push_back(std::move(spec));
        // The next output follows this input's video unless told otherwise after it.
        settings_.width = settings_.height = 0;
        settings_.frameRate = {};
        settings_.pixelFormat.clear();
        return true;
    }

    void output(const std::string& path)
    {
        TranscodeOutputSpec spec = settings_;
        spec.path = path;
        spec.format = std::exchange(nextFormat_, {});
        spec.inputCount = static_cast<int>(result_.job.inputs.size());
        spec.videoEncoder = std::exchange(nextVideoCodec_, {});
        spec.audioEncoder = std::exchange(nextAudioCodec_, {});
        if (sameQuality_)
            spec.quantiser = 2;
        result_.job.outputs.push_back(std::move(spec));
        settings_.copyVideo = settings_.copyAudio = false;
        settings_.videoDisabled = settings_.audioDisabled = false;
    }

    Result result_ { Outcome::Transcode, {} };
    // Output settings as they stand; the per-file ones are cleared after each file.
    TranscodeOutputSpec settings_;
    std::string nextFormat_;
    std::string nextVideoCodec_;
    std::string nextAudioCodec_;
    bool sameQuality_ = false;
};

std::span<const TranscoderOptions::Entry> TranscoderOptions::table()
{
    return optionTable;
}

bool TranscoderOptions::isSupported(const Entry& entry)
{
    return Parser::handlerFor(entry.name) != nullptr;
}

TranscoderOptions::Result TranscoderOptions::parse(const std::vector<std::string>& arguments)
{
    return Parser().run(arguments);
}
