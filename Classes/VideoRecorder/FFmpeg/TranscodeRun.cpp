/*
 * Runs one command-line transcode: it parses the arguments, opens every input, builds each
 * output's streams from them, then pumps packets and frames until every output finishes. An input
 * is either a demuxed file or the recorder's frame queue; each output stream is a StreamCopier or
 * an encoder fed by one input stream. The loop always steps the input whose clock is furthest
 * behind, and the run itself is the sink that hands each packet or frame to every output stream
 * fed by it. streamTaken_ records which input streams are already in use, so that default stream
 * choices spread across outputs.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscodeRun.h"

#include "Classes/VideoRecorder/FFmpeg/AudioEncoder.h"
#include "Classes/VideoRecorder/FFmpeg/DemuxerInput.h"
#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/RecorderInput.h"
#include "Classes/VideoRecorder/FFmpeg/StreamCopier.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderOptions.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderOutput.h"
#include "Classes/VideoRecorder/FFmpeg/VideoEncoder.h"

#include "Platform/Foundation/Console.h"

#include <cstring>
#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// CPU time this process has spent in user mode, for the benchmark line.
double userSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

bool isQuickTime(const AVOutputFormat* format)
{
    // Both container names count as QuickTime when choosing the default video codec.
    return std::strcmp(format->name, "mov") == 0 || std::strcmp(format->name, "mp4") == 0;
}

const AVCodec* videoEncoderFor(const TranscoderOutput& output)
{
    const TranscodeOutputSpec& spec = output.spec();
    // An encoder named by option wins; an unknown name gives null, which addVideo reports.
    if (!spec.videoEncoder.empty())
        return avcodec_find_encoder_by_name(spec.videoEncoder.c_str());
    // Today's default for QuickTime is H.264; the movies here have always been MPEG-4 part 2.
    if (isQuickTime(output.format()))
        return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    // Otherwise the format's default codec for this file name is used.
    const AVCodecID id = av_guess_codec(output.format(), nullptr, spec.path.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
    return avcodec_find_encoder(id);
}

const AVCodec* audioEncoderFor(const TranscoderOutput& output)
{
    const TranscodeOutputSpec& spec = output.spec();
    if (!spec.audioEncoder.empty())
        return avcodec_find_encoder_by_name(spec.audioEncoder.c_str());
    const AVCodecID id = av_guess_codec(output.format(), nullptr, spec.path.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
    return avcodec_find_encoder(id);
}

// A map without a kind compares stream indices directly. With a kind, ofKind counts only streams
// of that kind and goes up on each one seen, so 'v' with index 1 matches the second video stream
// whatever its index. Any kind other than 'v' is treated as audio.
bool matches(const TranscodeStreamMap& map, AVMediaType type, int stream, int& ofKind)
{
    if (map.kind == 0)
        return map.index < 0 || map.index == stream;
    if (type != (map.kind == 'v' ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO))
        return false;
    return map.index < 0 || map.index == ofKind++;
}

} // namespace

TranscodeRun::TranscodeRun(TranscodeCancelCheck cancelled)
    : cancelled_(std::move(cancelled))
{
}

TranscodeRun::~TranscodeRun() = default;

TranscodeRun::Status TranscodeRun::run(const std::vector<std::string>& arguments)
{
    // Each run restarts the transcoder's log at the quiet level before parsing.
    TranscoderLog::beginRun(AV_LOG_QUIET);
    TranscoderOptions::Result parsed = TranscoderOptions::parse(arguments);
    switch (parsed.outcome) {
    // A request the parser already answered needs no transcode and counts as success.
    case TranscoderOptions::Outcome::Answered:
        return Succeeded;
    case TranscoderOptions::Outcome::Usage:
    case TranscoderOptions::Outcome::Failed:
        return Failed;
    case TranscoderOptions::Outcome::Transcode:
        break;
    }
    const double startTime = userSeconds();
    // Each stage stops at its first failure; inputs must be open first because outputs take their
    // streams from them.
    if (!openInputs(parsed.job) || !openOutputs(parsed.job) || !transcode())
        return failure();
    if (parsed.job.benchmark)
        platform::print("bench: utime=%0.3fs\n", userSeconds() - startTime);
    return Succeeded;
}

TranscodeRun::Status TranscodeRun::failure() const
{
    // A failure that happens while the cancel check holds is reported as a cancellation instead.
    if (!cancelled_())
        return Failed;
    TranscoderLog::error("cancelled");
    return Cancelled;
}

bool TranscodeRun::openInputs(const TranscodeJob& job)
{
    for (const TranscodeInputSpec& spec : job.inputs) {
        std::unique_ptr<TranscoderInput> input;
        if (RecorderInput::isRecorderInputPath(spec.path)) {
            // A recorder input uses the queue returned by sharedQueue, which is held here for the
            // whole run.
            recorderQueue_ = FrameQueue::sharedQueue();
            input = RecorderInput::open(spec, *recorderQueue_, cancelled_);
        } else
            input = DemuxerInput::open(spec, cancelled_);
        if (!input)
            return false;
        // One taken flag for each stream of this input, all of them clear.
        streamTaken_.emplace_back(input->streamCount(), false);
        inputEnded_.push_back(false);
        inputs_.push_back(std::move(input));
    }
    return true;
}

bool TranscodeRun::openOutputs(const TranscodeJob& job)
{
    for (const TranscodeOutputSpec& spec : job.outputs) {
        auto output = TranscoderOutput::create(spec, job.overwriteOutputs, cancelled_);
        // The header is written as soon as the output's streams exist; the first failure ends the
        // whole run.
        if (!output || !addStreams(*output) || !output->writeHeader())
            return false;
        outputs_.push_back(std::move(output));
    }
    return true;
}

bool TranscodeRun::addStreams(TranscoderOutput& output)
{
    const TranscodeOutputSpec& spec = output.spec();
    if (!spec.maps.empty())
        return addMappedStreams(output);
    const AVOutputFormat* format = output.format();
    // Without -map, an output wants video unless it is disabled and copying, a named encoder or
    // the format's default codec supplies one; audio works the same way.
    const bool wantsVideo = !spec.videoDisabled
        && (spec.copyVideo || !spec.videoEncoder.empty() || format->video_codec != AV_CODEC_ID_NONE);
    const bool wantsAudio = !spec.audioDisabled
        && (spec.copyAudio || !spec.audioEncoder.empty() || format->audio_codec != AV_CODEC_ID_NONE);
    if (wantsVideo)
        if (const auto source = takeStream(AVMEDIA_TYPE_VIDEO, spec.inputCount))
            if (!addVideo(output, source->first, source->second))
                return false;
    if (wantsAudio)
        if (const auto source = takeStream(AVMEDIA_TYPE_AUDIO, spec.inputCount))
            if (!addAudio(output, source->first, source->second))
                return false;
    // When the inputs lack the wanted kinds, no streams are added, and that is an error.
    if (output.streams().empty()) {
        TranscoderLog::error("'%s' would have no streams", spec.path.c_str());
        return false;
    }
    return true;
}

bool TranscodeRun::addMappedStreams(TranscoderOutput& output)
{
    const TranscodeOutputSpec& spec = output.spec();
    for (const TranscodeStreamMap& map : spec.maps) {
        // A map's input number counts every input of the job, not only those given before this
        // output.
        if (map.input >= static_cast<int>(inputs_.size())) {
            TranscoderLog::error("-map names input %d, which is not there", map.input);
            return false;
        }
        // ofKind restarts for each map, so kind positions count within a single input.
        int ofKind = 0;
        bool found = false;
        for (int stream = 0; stream < inputs_[map.input]->streamCount(); ++stream) {
            const AVMediaType type = inputs_[map.input]->stream(stream).parameters->codec_type;
            if (!matches(map, type, stream, ofKind))
                continue;
            found = true;
            if (!addMappedStream(output, map.input, stream, type))
                return false;
        }
        // A map that matches nothing is an error even when other maps do match.
        if (!found) {
            TranscoderLog::error("-map matches no stream of input %d", map.input);
            return false;
        }
    }
    if (output.streams().empty()) {
        TranscoderLog::error("'%s' would have no streams", spec.path.c_str());
        return false;
    }
    return true;
}

bool TranscodeRun::addMappedStream(TranscoderOutput& output, int input, int stream, AVMediaType type)
{
    const TranscodeOutputSpec& spec = output.spec();
    // The stream is marked taken even when its kind is disabled, so later outputs' default choices
    // pass it over.
    streamTaken_[input][stream] = true;
    if (type == AVMEDIA_TYPE_VIDEO)
        return spec.videoDisabled || addVideo(output, input, stream);
    if (type == AVMEDIA_TYPE_AUDIO)
        return spec.audioDisabled || addAudio(output, input, stream);
    // A subtitle stream is skipped only with -sn; any other kind fails the run.
    if (type == AVMEDIA_TYPE_SUBTITLE && spec.subtitlesDisabled)
        return true;
    TranscoderLog::error("stream %d of input %d is neither video nor audio, which is not supported", stream, input);
    return false;
}

std::optional<std::pair<int, int>> TranscodeRun::takeStream(AVMediaType type, int inputCount)
{
    // The first stream of the kind that no output uses yet, else the first of the kind.
    std::optional<std::pair<int, int>> first;
    // Only inputs given before this output are searched. If an earlier output took input 0's only
    // video stream, this output gets that same stream back as the first of its kind.
    for (int input = 0; input < inputCount; ++input)
        for (int stream = 0; stream < inputs_[input]->streamCount(); ++stream) {
            if (inputs_[input]->stream(stream).parameters->codec_type != type)
                continue;
            if (!streamTaken_[input][stream]) {
                streamTaken_[input][stream] = true;
                return std::pair { input, stream };
            }
            if (!first)
                first = std::pair { input, stream };
        }
    return first;
}

bool TranscodeRun::addVideo(TranscoderOutput& output, int input, int stream)
{
    const TranscoderInput::Stream source = inputs_[input]->stream(stream);
    const TranscodeOutputSpec& spec = output.spec();
    if (spec.copyVideo) {
        // Only a demuxed input has packets to copy; the recorder's frames exist only as decoded
        // frames.
        if (!inputs_[input]->hasPackets()) {
            TranscoderLog::error("the recorder's frames can only be encoded, not copied");
            return false;
        }
        auto copier = StreamCopier::create(output, input, stream, source, spec.maxVideoFrames);
        if (!copier)
            return false;
        output.addStream(std::move(copier));
        return true;
    }
    const AVCodec* codec = videoEncoderFor(output);
    if (!codec) {
        TranscoderLog::error("no video encoder for '%s'", spec.path.c_str());
        return false;
    }
    // Decoding is switched on only for streams that some output encodes.
    if (!inputs_[input]->enableDecoding(stream))
        return false;
    auto encoder = VideoEncoder::create(output, input, stream, source, codec, spec);
    if (!encoder)
        return false;
    output.addStream(std::move(encoder));
    return true;
}

bool TranscodeRun::addAudio(TranscoderOutput& output, int input, int stream)
{
    const TranscodeOutputSpec& spec = output.spec();
    const TranscoderInput::Stream source = inputs_[input]->stream(stream);
    if (spec.copyAudio) {
        auto copier = StreamCopier::create(output, input, stream, source, spec.maxAudioFrames);
        if (!copier)
            return false;
        output.addStream(std::move(copier));
        return true;
    }
    const AVCodec* codec = audioEncoderFor(output);
    if (!codec) {
        TranscoderLog::error("no audio encoder for '%s'", spec.path.c_str());
        return false;
    }
    if (!inputs_[input]->enableDecoding(stream))
        return false;
    auto encoder = AudioEncoder::create(output, input, stream, source, codec, spec);
    if (!encoder)
        return false;
    output.addStream(std::move(encoder));
    return true;
}

bool TranscodeRun::transcode()
{
    // Each pass advances one input by one step, which calls back into inputPacket or inputFrame.
    while (!allOutputsFinished()) {
        if (cancelled_())
            return false;
        const int input = nextInput();
        // Once every input has ended the loop stops, and the outputs are finished even if some
        // never reported being done.
        if (input < 0)
            break;
        switch (inputs_[input]->step(input, *this)) {
        case TranscoderInput::Step::Continue:
            break;
        case TranscoderInput::Step::Ended:
            inputEnded_[input] = true;
            break;
        case TranscoderInput::Step::Failed:
            return false;
        }
        // Outputs with -shortest get the ended flags after every step, so they can stop when their
        // first input ends.
        for (const auto& output : outputs_)
            if (output->spec().shortest)
                output->stopAtShortest(inputEnded_);
    }
    // Outputs are finished in order, and the first failure ends the run.
    for (const auto& output : outputs_)
        if (!output->finish())
            return false;
    return true;
}

int TranscodeRun::nextInput() const
{
    // Ties go to the lower input index, because only a strictly smaller clock replaces next; the
    // result is -1 when every input has ended.
    int next = -1;
    for (int input = 0; input < static_cast<int>(inputs_.size()); ++input)
        if (!inputEnded_[input] && (next < 0 || inputs_[input]->clock() < inputs_[next]->clock()))
            next = input;
    return next;
}

bool TranscodeRun::allOutputsFinished() const
{
    for (const auto& output : outputs_)
        if (!output->isFinished())
            return false;
    return true;
}

bool TranscodeRun::inputPacket(int input, int stream, AVPacket* packet)
{
    return deliver(input, stream, [packet](TranscoderStream& target) { return target.packet(packet); });
}

bool TranscodeRun::inputFrame(int input, int stream, AVFrame* frame)
{
    return deliver(input, stream, [frame](TranscoderStream& target) { return target.frame(frame); });
}

// Offers the item to every stream of every output that this input stream feeds; one stream's
// failure stops the delivery and fails the step.
template <typename Handover> bool TranscodeRun::deliver(int input, int stream, Handover handover)
{
    for (const auto& output : outputs_)
        for (const auto& target : output->streams())
            if (target->isFedBy(input, stream) && !handover(*target))
                return false;
    return true;
}
