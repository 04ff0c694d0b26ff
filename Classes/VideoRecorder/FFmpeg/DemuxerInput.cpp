/*
 * Reads a movie or sound file through FFmpeg and feeds its packets and decoded frames to a sink.
 * open restricts protocol and container format, bounds probing, rejects oversized pictures and
 * sample tables larger than the file, and reads the stream info. Each step then reads one packet,
 * shifts its stamps so the file starts at zero, hands it to the sink and decodes it for streams
 * enabled by enableDecoding. A deadline shared with FFmpeg's interrupt callback bounds opening,
 * probing and the way to the first picture. At the end of the file every decoder is drained, and
 * an input that decodes video but produced no picture fails.
 */
#include "Classes/VideoRecorder/FFmpeg/DemuxerInput.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <mutex>

namespace {

AVDictionary* openingOptions()
{
    // The caller owns the dictionary and frees it once FFmpeg has taken the options it uses.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", DemuxerInput::formatWhitelist, 0);
    av_dict_set(&options, "probesize", DemuxerInput::probeBytes, 0);
    av_dict_set(&options, "analyzeduration", DemuxerInput::analyzeMicroseconds, 0);
    av_dict_set(&options, "max_streams", DemuxerInput::maximumStreams, 0);
    return options;
}

// Decoders refuse frames larger than this, whatever the container said.
void limitPixels(AVDictionary** options, const platform::DecodeLimits& limits)
{
    // A maximum of zero or less sets no pixel cap.
    if (limits.maximumPixels > 0)
        av_dict_set_int(options, "max_pixels", limits.maximumPixels, 0);
}

// A header of a few bytes can claim a table of more than a gigabyte, which FFmpeg asks for in one
// block before it reads a byte of it. No one block may be larger than a whole outside decode may
// hold; the setting is FFmpeg's own and process-wide, and no recording needs a block near it.
void limitBlockSize()
{
    static std::once_flag once;
    // call_once sets the process-wide cap once, even when inputs are opened from several threads
    // at the same time.
    std::call_once(once, [] { av_max_alloc(platform::DecodeLimits::outside().maximumMemory); });
}

bool isPictureOrSound(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

} // namespace

std::unique_ptr<DemuxerInput> DemuxerInput::open(
    const TranscodeInputSpec& spec, const TranscodeCancelCheck& cancelled, const platform::DecodeLimits& limits)
{
    limitBlockSize();
    const AVInputFormat* forced = nullptr;
    // An empty format lets FFmpeg probe the file; an unknown name fails before anything is opened.
    if (!spec.format.empty() && !(forced = av_find_input_format(spec.format.c_str()))) {
        TranscoderLog::error("unknown input format '%s'", spec.format.c_str());
        return nullptr;
    }
    // Shared, since both the check's lambda and the DemuxerInput hold the deadline.
    auto deadline = std::make_shared<platform::DecodeDeadline>(limits.maximumSeconds);
    auto check = std::make_unique<TranscodeCancelCheck>(
        [cancelled, deadline] { return cancelled() || deadline->passed(); });
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return nullptr;
    // FFmpeg keeps this raw pointer; the check is later moved into the object as a unique_ptr,
    // which keeps its heap address the same.
    format->interrupt_callback = { transcodeInterrupted, check.get() };
    AVDictionary* options = openingOptions();
    // The "file:" prefix keeps a colon in the name from choosing another protocol.
    const std::string url = "file:" + spec.path;
    // On failure avformat_open_input frees the context itself, so it is not closed here.
    int result = avformat_open_input(&format, url.c_str(), forced, &options);
    av_dict_free(&options);
    if (result < 0) {
        // The deadline is tested first, so an interrupted open is reported as a timeout rather
        // than as FFmpeg's own error text.
        if (deadline->passed())
            TranscoderLog::error("opening '%s' took more than %g s", spec.path.c_str(), limits.maximumSeconds);
        else
            TranscoderLog::error("cannot open input '%s': %s", spec.path.c_str(), ffmpegErrorText(result).c_str());
        return nullptr;
    }
    if (!readStreams(format, spec, limits, *deadline)) {
        // Closed here because the context never reached an object that would close it.
        avformat_close_input(&format);
        return nullptr;
    }
    return std::unique_ptr<DemuxerInput>(new DemuxerInput(format, spec, limits, std::move(check), std::move(deadline)));
}

bool DemuxerInput::readStreams(AVFormatContext* format, const TranscodeInputSpec& spec,
    const platform::DecodeLimits& limits, const platform::DecodeDeadline& deadline)
{
    for (unsigned index = 0; index < format->nb_streams; ++index)
        if (!isPictureOrSound(format->streams[index]))
            format->streams[index]->discard = AVDISCARD_ALL;
    // The container's own claims first, before anything is read or decoded on their word.
    if (!picturesFit(format, spec, limits) || !sampleTableFits(format, spec))
        return false;
    // avformat_find_stream_info expects one options dictionary per stream, in stream order.
    std::vector<AVDictionary*> streamOptions(format->nb_streams, nullptr);
    for (AVDictionary*& options : streamOptions)
        limitPixels(&options, limits);
    const int result = avformat_find_stream_info(format, streamOptions.data());
    for (AVDictionary*& options : streamOptions)
        av_dict_free(&options);
    // Checked before the result, since an interrupted probe also returns an error and should be
    // reported as a timeout.
    if (deadline.passed()) {
        TranscoderLog::error(
            "reading the streams of '%s' took more than %g s", spec.path.c_str(), limits.maximumSeconds);
        return false;
    }
    if (result < 0) {
        TranscoderLog::error("cannot read the streams of '%s': %s", spec.path.c_str(), ffmpegErrorText(result).c_str());
        return false;
    }
    // Checked again, since probing can fill in picture sizes the header left at zero.
    return picturesFit(format, spec, limits);
}

bool DemuxerInput::picturesFit(
    AVFormatContext* format, const TranscodeInputSpec& spec, const platform::DecodeLimits& limits)
{
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        // The product is taken in long long so that large dimensions cannot overflow an int.
        const long long pixels = static_cast<long long>(parameters->width) * parameters->height;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && limits.maximumPixels > 0 && pixels > limits.maximumPixels) {
            TranscoderLog::error("the pictures of '%s' are %d x %d, more than the %lld pixels allowed",
                spec.path.c_str(), parameters->width, parameters->height, limits.maximumPixels);
            return false;
        }
    }
    return true;
}

bool DemuxerInput::sampleTableFits(AVFormatContext* format, const TranscodeInputSpec& spec)
{
    const std::int64_t fileSize = avio_size(format->pb);
    // A size that cannot be known, or an empty file, skips the check.
    if (fileSize <= 0)
        return true;
    std::int64_t claimed = 0;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        AVStream* stream = format->streams[index];
        if (stream->discard == AVDISCARD_ALL)
            continue;
        const int entries = avformat_index_get_entries_count(stream);
        // Summing stops as soon as the claim passes the file size: for a 10 MB file whose entries
        // claim 4 MB each, it stops after the third.
        for (int entry = 0; entry < entries && claimed <= fileSize; ++entry)
            claimed += avformat_index_get_entry(stream, entry)->size;
    }
    if (claimed <= fileSize)
        return true;
    TranscoderLog::error("the sample table of '%s' claims more than the file's %lld bytes", spec.path.c_str(),
        static_cast<long long>(fileSize));
    return false;
}

DemuxerInput::DemuxerInput(AVFormatContext* format, const TranscodeInputSpec& spec,
    const platform::DecodeLimits& limits, std::unique_ptr<TranscodeCancelCheck> cancelled,
    std::shared_ptr<platform::DecodeDeadline> deadline)
    : format_(format)
    , spec_(spec)
    , limits_(limits)
    , cancelled_(std::move(cancelled))
    , deadline_(std::move(deadline))
    , decoders_(format->nb_streams, nullptr)
    , packet_(av_packet_alloc())
    , frame_(av_frame_alloc())
{
}

DemuxerInput::~DemuxerInput()
{
    // Freeing accepts null slots, so streams that were never enabled need no check.
    for (AVCodecContext*& decoder : decoders_)
        avcodec_free_context(&decoder);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avformat_close_input(&format_);
}

int DemuxerInput::streamCount() const
{
    return static_cast<int>(format_->nb_streams);
}

TranscoderInput::Stream DemuxerInput::stream(int index) const
{
    AVStream* stream = format_->streams[index];
    // The frame rate is a guess from the container and codec.
    return { stream->codecpar, stream->time_base, av_guess_frame_rate(format_, stream, nullptr) };
}

bool DemuxerInput::enableDecoding(int index)
{
    // A second call for the same stream keeps the decoder already open.
    if (decoders_[index])
        return true;
    const AVCodecParameters* parameters = format_->streams[index]->codecpar;
    const std::string& name = parameters->codec_type == AVMEDIA_TYPE_VIDEO ? spec_.videoDecoder : spec_.audioDecoder;
    // A decoder named in the spec overrides the lookup by codec id.
    const AVCodec* codec = name.empty() ? avcodec_find_decoder(parameters->codec_id)
                                        : avcodec_find_decoder_by_name(name.c_str());
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, parameters) < 0) {
        TranscoderLog::error("no decoder for stream %d of '%s'", index, spec_.path.c_str());
        avcodec_free_context(&decoder);
        return false;
    }
    // Lets the decoder read packet stamps in the stream's own time base.
    decoder->pkt_timebase = format_->streams[index]->time_base;
    decoder->thread_count = 1;
    AVDictionary* options = dictionaryOf(spec_.codecOptions);
    // The cap is set after the spec's options, so it replaces any max_pixels they carry.
    limitPixels(&options, limits_);
    const int result = avcodec_open2(decoder, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        TranscoderLog::error("cannot open the decoder of stream %d: %s", index, ffmpegErrorText(result).c_str());
        avcodec_free_context(&decoder);
        return false;
    }
    decoders_[index] = decoder;
    return true;
}

TranscoderInput::Step DemuxerInput::step(int inputIndex, TranscoderInputSink& sink)
{
    // Past the first picture, or where nothing is decoded, reading costs no more than the file's
    // own size; the deadline only guards the way to the first picture.
    if (deliveredPicture_ || !decodesVideo())
        deadline_->disarm();
    if (outOfTime())
        return Step::Failed;
    // A read error ends the input as the end of the file does; what was read still counts.
    if (av_read_frame(format_, packet_) < 0) {
        if (outOfTime())
            return Step::Failed;
        // A null packet drains each open decoder of the frames it still holds.
        for (int index = 0; index < streamCount(); ++index)
            if (decoders_[index] && !decode(inputIndex, index, nullptr, sink))
                return Step::Failed;
        if (decodesVideo() && !deliveredPicture_) {
            TranscoderLog::error("'%s' has no picture that can be decoded", spec_.path.c_str());
            return Step::Failed;
        }
        return Step::Ended;
    }
    const int index = packet_->stream_index;
    // Stamps are shifted before the clock is read, so clock_ counts seconds from the file's start.
    shiftToStart(packet_);
    const AVRational timeBase = format_->streams[index]->time_base;
    // dts follows reading order; pts is the fallback. A dts of 3000 in a 1/600 time base puts the
    // clock at 5 s.
    const std::int64_t stamp = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
    if (stamp != AV_NOPTS_VALUE)
        clock_ = stamp * av_q2d(timeBase);
    // The sink sees every packet first; decoding follows only if it accepts.
    bool delivered = sink.inputPacket(inputIndex, index, packet_);
    if (delivered && decoders_[index])
        delivered = decode(inputIndex, index, packet_, sink);
    // packet_ is reused by the next step.
    av_packet_unref(packet_);
    return delivered ? Step::Continue : Step::Failed;
}

bool DemuxerInput::outOfTime() const
{
    if (!deadline_->passed())
        return false;
    // The message speaks of a picture because the deadline is disarmed once one has been
    // delivered.
    TranscoderLog::error("'%s' gave no picture within %g s", spec_.path.c_str(), limits_.maximumSeconds);
    return true;
}

bool DemuxerInput::decodesVideo() const
{
    for (int index = 0; index < streamCount(); ++index)
        if (decoders_[index] && format_->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return true;
    return false;
}

void DemuxerInput::shiftToStart(AVPacket* packet) const
{
    if (format_->start_time == AV_NOPTS_VALUE)
        return;
    // A start_time of 1.4 s (1400000 µs) in a 1/600 time base is 840 ticks, taken off both pts and
    // dts.
    const std::int64_t offset = av_rescale_q(
        format_->start_time, AV_TIME_BASE_Q, format_->streams[packet->stream_index]->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= offset;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= offset;
}

bool DemuxerInput::decode(int inputIndex, int stream, const AVPacket* packet, TranscoderInputSink& sink)
{
    AVCodecContext* decoder = decoders_[stream];
    // A packet that does not decode is skipped, as the classic tool did without "-xerror".
    if (avcodec_send_packet(decoder, packet) < 0 && packet)
        return true;
    while (avcodec_receive_frame(decoder, frame_) >= 0) {
        // The decoder's best-effort stamp replaces pts before the sink sees the frame.
        frame_->pts = frame_->best_effort_timestamp;
        if (decoder->codec_type == AVMEDIA_TYPE_VIDEO)
            deliveredPicture_ = true;
        const bool delivered = sink.inputFrame(inputIndex, stream, frame_);
        // frame_ is reused for the next frame.
        av_frame_unref(frame_);
        if (!delivered)
            return false;
    }
    return true;
}
