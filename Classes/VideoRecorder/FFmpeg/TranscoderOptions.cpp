/*
 * Turns an argument vector in the classic command-line syntax into a TranscodeJob, or into an
 * outcome that needs no transcode: a listing printed, usage shown, or a failure logged. The option
 * table names every option with its flags and help. Parser walks the arguments in order, finds
 * each name in the table (unknown names fall to the "default" entry), takes the next argument as
 * the value when the entry says so, and calls the handler bound to that name. Handlers build up
 * settings_: "-i" turns the current input settings into an input spec and resets them, and any
 * bare argument becomes an output spec copied from settings_, after which the per-file settings
 * are cleared. Options therefore apply to the file that follows them.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderOptions.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderListings.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"

#include "Platform/Foundation/Console.h"

#include <algorithm>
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

// Upper bounds for -ac and -ar; audioNumber rejects anything above them and anything below 1.
constexpr int maxChannels = 64;
constexpr int maxSampleRate = 768000;

using F = TranscoderOptions::Flag;
// Short aliases for the entry flags so each table row fits on one line; Arg makes the parser take
// the next argument as the option's value.
constexpr unsigned Arg = F::TakesArgument;
constexpr unsigned Bool = F::Boolean;
constexpr unsigned V = F::Video;
constexpr unsigned A = F::Audio;
constexpr unsigned S = F::Subtitle;
constexpr unsigned X = F::Expert;
constexpr unsigned Exit = F::Exits;
constexpr unsigned G = F::Grab;

// Every option the syntax knows, in help order. An entry listed here but without a handler in
// Parser::handlerFor still consumes its value and then fails the parse as unsupported, and
// printHelp leaves it out.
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

// Adding or removing a row means changing this count too.
static_assert(std::size(optionTable) == 114);

// Exact, case-sensitive match on the name without its leading '-', and the first row wins;
// "--help" thus arrives here as "-help".
const TranscoderOptions::Entry* findEntry(const std::string& name)
{
    for (const auto& entry : optionTable)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Accepts only a whole decimal int: "12" gives 12, while "", "12x" and values beyond the int range
// give nothing; strtol still accepts leading whitespace and a sign.
std::optional<int> parseInteger(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol leaves end at the terminating null for "", which
    // would otherwise pass as 0.
    if (text.empty() || *end || errno || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// A positive number with an optional SI suffix ("1500k", "2M").
std::optional<std::int64_t> parseAmount(const std::string& text)
{
    char* end = nullptr;
    // av_strtod applies the suffix, so "1500k" gives 1500000 and "1.5k" gives 1500 after
    // truncation; zero, negatives, trailing text and amounts above 1e15 are refused, which keeps
    // the cast in range.
    const double amount = av_strtod(text.c_str(), &end);
    if (end == text.c_str() || *end || amount <= 0 || amount > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(amount);
}

// "input", "input:stream", "input:v" or "input:a" with an optional ":n"; "." may stand for ":".
std::optional<TranscodeStreamMap> parseStreamMap(std::string text)
{
    // After this step, "0.1" and "0:1" both split into "0" and "1", meaning input 0, stream 1;
    // "1:v:2" gives input 1, kind 'v', index 2.
    std::replace(text.begin(), text.end(), '.', ':');
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto colon = text.find(':', start);
        // When no colon is left, colon - start with npos takes the rest of the text, so the loop
        // always pushes at least one part.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    TranscodeStreamMap map;
    const auto input = parseInteger(parts[0]);
    // parts[0] always exists; more than three parts, as in "0:1:0:2", or a first part that is not
    // a non-negative integer fails the parse.
    if (!input || *input < 0 || parts.size() > 3)
        return std::nullopt;
    map.input = *input;
    std::size_t next = 1;
    // The kind letter is optional and is only accepted in second place, so "v:0" fails because "v"
    // is not an input number.
    if (next < parts.size() && (parts[next] == "v" || parts[next] == "a"))
        map.kind = parts[next++][0];
    if (next < parts.size()) {
        const auto index = parseInteger(parts[next++]);
        if (!index || *index < 0)
            return std::nullopt;
        map.index = *index;
    }
    // Anything left over, as in "0:1:v", is rejected rather than ignored.
    if (next != parts.size())
        return std::nullopt;
    return map;
}

std::optional<int> parseLogLevel(const std::string& text)
{
    // Names are tried first, case-sensitively, then any integer: "debug" and "48" give the same
    // level, while "Info" fails.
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

// Lists only options that have a handler, as "-name value" in a column 20 wide, e.g. "-s size".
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

} // namespace

// Holds the parse state for one argument vector; TranscoderOptions::parse makes a fresh one per
// call, so no setting carries over between runs.
class TranscoderOptions::Parser {
public:
    using Handler = bool (Parser::*)(const std::string& name, const std::string& value);

    // Binds table names to member handlers; several names share one handler, which tells them
    // apart by the name it receives. Each lookup is a linear scan.
    static Handler handlerFor(const std::string& name)
    {
        static const std::pair<const char*, Handler> handlers[] = {
            { "L", &Parser::licence },
            { "version", &Parser::version },
            { "formats", &Parser::formats },
            { "codecs", &Parser::codecs },
            { "bsfs", &Parser::bitstreamFilters },
            { "protocols", &Parser::protocols },
            { "filters", &Parser::filters },
            { "pix_fmts", &Parser::pixelFormats },
            { "h", &Parser::help },
            { "?", &Parser::help },
            { "help", &Parser::help },
            { "-help", &Parser::help },
            { "loglevel", &Parser::logLevel },
            { "v", &Parser::logLevel },
            { "f", &Parser::format },
            { "i", &Parser::input },
            { "y", &Parser::overwrite },
            { "map", &Parser::map },
            { "t", &Parser::time },
            { "ss", &Parser::time },
            { "fs", &Parser::fileSize },
            { "metadata", &Parser::metadata },
            { "shortest", &Parser::shortest },
            { "aspect", &Parser::aspect },
            { "ab", &Parser::audioBitRate },
            { "ar", &Parser::audioNumber },
            { "ac", &Parser::audioNumber },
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
            // Anything shorter than two characters or not starting with '-' is an output path, so
            // a lone "-" is an output too.
            if (argument.size() < 2 || argument[0] != '-') {
                output(argument);
                continue;
            }
            std::string name = argument.substr(1);
            const Entry* entry = findEntry(name);
            // Unknown names fall to the "default" entry, which takes a value, so "-foo bar"
            // consumes "bar" before namedOption decides.
            if (!entry)
                entry = findEntry("default");
            std::string value;
            if (entry->flags & TakesArgument) {
                // An option that needs a value at the very end of the vector fails instead of
                // reading past it.
                if (index == arguments.size())
                    return failed("missing argument for option '%s'", name.c_str());
                value = arguments[index++];
            }
            const Handler handler = handlerFor(entry->name);
            // Reached for table entries without a handler, such as "vsync", after their value has
            // already been taken.
            if (!handler)
                return failed("option '-%s' is not supported", name.c_str());
            // Handlers answer false only after fail or answer has set the outcome, which is
            // returned as it stands.
            if (!(this->*handler)(name, value))
                return std::move(result_);
        }
        if (result_.outcome != Outcome::Transcode)
            return std::move(result_);
        // No files at all, including an empty vector or one holding only "-y", prints usage rather
        // than failing.
        if (result_.job.outputs.empty() && result_.job.inputs.empty()) {
            printUsage();
            result_.outcome = Outcome::Usage;
            return std::move(result_);
        }
        // Outputs are checked first, so "-i a" alone reports the missing output.
        if (result_.job.outputs.empty())
            return failed("at least one output file must be given");
        if (result_.job.inputs.empty())
            return failed("at least one input file must be given");
        return std::move(result_);
    }

private:
    // The format gets detail as its only %s argument; TranscoderLog::error records the text as the
    // run's last error before the outcome turns Failed. It returns false so a handler can end with
    // return fail(...).
    bool fail(const char* format, const char* detail = "")
    {
        TranscoderLog::error(format, detail);
        result_.outcome = Outcome::Failed;
        return false;
    }

    // For failures that run finds itself: the error is recorded the same way, then the result is
    // moved out as the return value.
    Result failed(const char* format, const char* detail = "")
    {
        fail(format, detail);
        return std::move(result_);
    }

    // An informational option ends the parse with Answered: the listing is already printed and
    // nothing is transcoded.
    bool answer()
    {
        result_.outcome = Outcome::Answered;
        return false;
    }

    bool version(const std::string&, const std::string&)
    {
        TranscoderListings::printVersion();
        return answer();
    }

    bool licence(const std::string&, const std::string&)
    {
        TranscoderListings::printLicence();
        return answer();
    }

    bool formats(const std::string&, const std::string&)
    {
        TranscoderListings::printFormats();
        return answer();
    }

    bool codecs(const std::string&, const std::string&)
    {
        TranscoderListings::printCodecs();
        return answer();
    }

    bool bitstreamFilters(const std::string&, const std::string&)
    {
        TranscoderListings::printBitstreamFilters();
        return answer();
    }

    bool protocols(const std::string&, const std::string&)
    {
        TranscoderListings::printProtocols();
        return answer();
    }

    bool filters(const std::string&, const std::string&)
    {
        TranscoderListings::printFilters();
        return answer();
    }

    bool pixelFormats(const std::string&, const std::string&)
    {
        TranscoderListings::printPixelFormats();
        return answer();
    }

    bool help(const std::string&, const std::string&)
    {
        printHelp();
        return answer();
    }

    bool logLevel(const std::string&, const std::string& value)
    {
        // Applied at once, so failures later in the same vector are logged at this level, while
        // earlier ones used the previous level.
        const auto level = parseLogLevel(value);
        if (!level)
            return fail("invalid log level '%s'", value.c_str());
        TranscoderLog::setLevel(*level);
        return true;
    }

    bool format(const std::string&, const std::string& value)
    {
        // Held for the next file, input or output, which takes it and clears it.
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
        // Zero is accepted; only negatives and non-integers fail.
        const auto count = parseInteger(value);
        if (!count || *count < 0)
            return fail("invalid thread count '%s'", value.c_str());
        settings_.threads = *count;
        return true;
    }

    bool bitRate(const std::string&, const std::string& value)
    {
        const auto rate = parseAmount(value);
        if (!rate)
            return fail("invalid bit rate '%s'", value.c_str());
        settings_.videoBitRate = *rate;
        return true;
    }

    bool audioBitRate(const std::string&, const std::string& value)
    {
        const auto rate = parseAmount(value);
        if (!rate)
            return fail("invalid bit rate '%s'", value.c_str());
        settings_.audioBitRate = *rate;
        return true;
    }

    bool audioNumber(const std::string& name, const std::string& value)
    {
        const bool channels = name == "ac";
        const auto number = parseInteger(value);
        // Both -ac and -ar land here: "-ac 2" sets the channel count and "-ar 44100" the sample
        // rate; zero and values above the bounds fail.
        if (!number || *number <= 0 || *number > (channels ? maxChannels : maxSampleRate))
            return fail(channels ? "invalid channel count '%s'" : "invalid sample rate '%s'", value.c_str());
        (channels ? settings_.channels : settings_.sampleRate) = *number;
        return true;
    }

    bool time(const std::string& name, const std::string& value)
    {
        std::int64_t microseconds = 0;
        // The third argument 1 makes av_parse_time read a duration, so "90", "1:30" and "00:01:30"
        // all give 90000000 microseconds; negatives fail. -t sets the duration and -ss the start
        // time, both as output settings.
        if (av_parse_time(&microseconds, value.c_str(), 1) < 0 || microseconds < 0)
            return fail("invalid time '%s'", value.c_str());
        (name == "t" ? settings_.duration : settings_.startTime) = microseconds;
        return true;
    }

    bool fileSize(const std::string&, const std::string& value)
    {
        const auto limit = parseAmount(value);
        if (!limit)
            return fail("invalid file size '%s'", value.c_str());
        settings_.fileSizeLimit = *limit;
        return true;
    }

    bool metadata(const std::string&, const std::string& value)
    {
        // Splits at the first '=': "title=a=b" gives key "title" and value "a=b"; an empty value
        // is allowed, but an empty key or a missing '=' fails.
        const auto equals = value.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail("metadata '%s' is not key=value", value.c_str());
        settings_.metadata.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        return true;
    }

    bool shortest(const std::string&, const std::string&)
    {
        settings_.shortest = true;
        return true;
    }

    bool aspect(const std::string&, const std::string& value)
    {
        AVRational ratio { 0, 0 };
        // Ratios are reduced with 255 as the largest term, so "16:9" stays 16/9 and "1.5" becomes
        // 3/2; both terms must be positive.
        if (av_parse_ratio(&ratio, value.c_str(), 255, 0, nullptr) < 0 || ratio.num <= 0 || ratio.den <= 0)
            return fail("invalid aspect ratio '%s'", value.c_str());
        settings_.aspectRatio = { ratio.num, ratio.den };
        return true;
    }

    bool map(const std::string&, const std::string& value)
    {
        const auto stream = parseStreamMap(value);
        if (!stream)
            return fail("invalid stream map '%s'", value.c_str());
        // Maps build up until the next output takes them.
        settings_.maps.push_back(*stream);
        return true;
    }

    bool frameLimit(const std::string& name, const std::string& value)
    {
        // Zero is a valid limit; -vframes sets the video limit and -aframes the audio one.
        const auto limit = parseInteger(value);
        if (!limit || *limit < 0)
            return fail("invalid frame count '%s'", value.c_str());
        (name == "vframes" ? settings_.maxVideoFrames : settings_.maxAudioFrames) = *limit;
        return true;
    }

    bool frameRate(const std::string&, const std::string& value)
    {
        AVRational rate;
        // av_parse_video_rate accepts fractions such as "30000/1001" and plain numbers such as
        // "25" (25/1); a term that is not positive fails.
        if (av_parse_video_rate(&rate, value.c_str()) < 0 || rate.num <= 0 || rate.den <= 0)
            return fail("invalid frame rate '%s'", value.c_str());
        settings_.frameRate = { rate.num, rate.den };
        return true;
    }

    bool frameSize(const std::string&, const std::string& value)
    {
        int width = 0;
        int height = 0;
        // Accepts "640x480" as well as the size names av_parse_video_size knows.
        if (av_parse_video_size(&width, &height, value.c_str()) < 0)
            return fail("invalid frame size '%s'", value.c_str());
        settings_.width = width;
        settings_.height = height;
        return true;
    }

    bool pixelFormat(const std::string&, const std::string& value)
    {
        // Checked against libavutil's pixel format names but stored as the name; the next -i takes
        // it and clears it.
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
        if (name == "vn")
            settings_.videoDisabled = true;
        else if (name == "an")
            settings_.audioDisabled = true;
        else
            settings_.subtitlesDisabled = true;
        return true;
    }

    bool quantiser(const std::string& name, const std::string& value)
    {
        // -sameq only sets a flag; output() then gives every later output quantiser 2, since the
        // flag is never cleared.
        if (name == "sameq") {
            // The old tool took each frame's quantiser from the decoded input; raw input has none,
            // so every frame got the smallest quantiser.
            sameQuality_ = true;
            return true;
        }
        char* end = nullptr;
        // A fixed -qscale value stays in settings_ and carries over to later outputs.
        const double q = av_strtod(value.c_str(), &end);
        if (end == value.c_str() || *end || q <= 0 || q > 255)
            return fail("quantiser '%s' must lie above 0 and at most 255", value.c_str());
        settings_.quantiser = q;
        return true;
    }

    bool codec(const std::string& name, const std::string& value)
    {
        const bool video = name == "vcodec";
        // "copy" sets a per-output flag that is cleared after the next output; any other name
        // waits for the next file, as the decoder for an input or the encoder for an output.
        if (value == "copy")
            (video ? settings_.copyVideo : settings_.copyAudio) = true;
        else
            (video ? nextVideoCodec_ : nextAudioCodec_) = value;
        return true;
    }

    bool namedOption(const std::string& name, const std::string& value)
    {
        // Searched in the order codec, format, scaler; the first class that knows the name, e.g.
        // "dct" in the codec class, keeps the pair. AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search
        // a class without an instance.
        const std::pair<const AVClass*, TranscodeNamedOptions*> kinds[] = {
            { avcodec_get_class(), &settings_.codecOptions },
            { avformat_get_class(), &settings_.formatOptions },
            { sws_get_class(), &settings_.scalerOptions },
        };
        for (auto [optionClass, options] : kinds)
            if (av_opt_find(&optionClass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
                // These lists are never cleared: each later input copies codecOptions, and each
                // later output copies all three.
                options->emplace_back(name, value);
                return true;
            }
        return fail("unrecognized option '%s'", name.c_str());
    }

    bool input(const std::string&, const std::string& path)
    {
        // Takes the video settings given since the last file as the input's own, so "-s 320x240 -r
        // 25 -i f" reads f as 320x240 at 25 frames per second.
        TranscodeInputSpec spec;
        spec.path = path;
        spec.format = std::exchange(nextFormat_, {});
        spec.pixelFormat = settings_.pixelFormat;
        spec.width = settings_.width;
        spec.height = settings_.height;
        spec.frameRate = settings_.frameRate;
        spec.videoDecoder = std::exchange(nextVideoCodec_, {});
        spec.audioDecoder = std::exchange(nextAudioCodec_, {});
        // Named codec options are copied, not moved, so they also reach later files.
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
        // Copies every current setting, so bit rates, size, rate and limits set once carry over to
        // each later output.
        TranscodeOutputSpec spec = settings_;
        spec.path = path;
        spec.format = std::exchange(nextFormat_, {});
        // Records how many inputs were given before this output.
        spec.inputCount = static_cast<int>(result_.job.inputs.size());
        spec.videoEncoder = std::exchange(nextVideoCodec_, {});
        spec.audioEncoder = std::exchange(nextAudioCodec_, {});
        if (sameQuality_)
            spec.quantiser = 2;
        result_.job.outputs.push_back(std::move(spec));
        // Only these per-file settings are reset; with "-vcodec copy" before the first output, a
        // second output no longer copies video unless told again.
        settings_.maps.clear();
        settings_.metadata.clear();
        settings_.copyVideo = settings_.copyAudio = false;
        settings_.videoDisabled = settings_.audioDisabled = settings_.subtitlesDisabled = false;
    }

    // Starts as Transcode; the outcome only moves from there to Failed, Answered or Usage.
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
    // An entry counts as supported when Parser binds a handler to its name; help and parsing use
    // the same test.
    return Parser::handlerFor(entry.name) != nullptr;
}

TranscoderOptions::Result TranscoderOptions::parse(const std::vector<std::string>& arguments)
{
    // A fresh Parser per call keeps parses independent, though -loglevel changes the shared log
    // level at once.
    return Parser().run(arguments);
}
