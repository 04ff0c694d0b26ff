#include "Classes/VideoRecorder/FFmpeg/DemuxerInput.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

std::unique_ptr<DemuxerInput> DemuxerInput::open(const TranscodeInputSpec& spec, const TranscodeCancelCheck& cancelled)
{
    const AVInputFormat* forced = nullptr;
    if (!spec.format.empty() && !(forced = av_find_input_format(spec.format.c_str()))) {
        TranscoderLog::error("unknown input format '%s'", spec.format.c_str());
        return nullptr;
    }
    auto check = std::make_unique<TranscodeCancelCheck>(cancelled);
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return nullptr;
    format->interrupt_callback = { transcodeInterrupted, check.get() };
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", formatWhitelist, 0);
    // The "file:" prefix keeps a colon in the name from choosing another protocol.
    const std::string url = "file:" + spec.path;
    int result = avformat_open_input(&format, url.c_str(), forced, &options);
    av_dict_free(&options);
    if (result < 0) {
        TranscoderLog::error("cannot open input '%s': %s", spec.path.c_str(), ffmpegErrorText(result).c_str());
        return nullptr;
    }
    if ((result = avformat_find_stream_info(format, nullptr)) < 0) {
        TranscoderLog::error("cannot read the streams of '%s': %s", spec.path.c_str(), ffmpegErrorText(result).c_str());
        avformat_close_input(&format);
        return nullptr;
    }
    return std::unique_ptr<DemuxerInput>(new DemuxerInput(format, spec, std::move(check)));
}

DemuxerInput::DemuxerInput(
    AVFormatContext* format, const TranscodeInputSpec& spec, std::unique_ptr<TranscodeCancelCheck> cancelled)
    : format_(format)
    , spec_(spec)
    , cancelled_(std::move(cancelled))
    , decoders_(format->nb_streams, nullptr)
    , packet_(av_packet_alloc())
    , frame_(av_frame_alloc())
{
}

DemuxerInput::~DemuxerInput()
{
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
    return { stream->codecpar, stream->time_base, av_guess_frame_rate(format_, stream, nullptr) };
}

bool DemuxerInput::enableDecoding(int index)
{
    if (decoders_[index])
        return true;
    const AVCodecParameters* parameters = format_->streams[index]->codecpar;
    const std::string& name = parameters->codec_type == AVMEDIA_TYPE_VIDEO ? spec_.videoDecoder : spec_.audioDecoder;
    const AVCodec* codec = name.empty() ? avcodec_find_decoder(parameters->codec_id)
                                        : avcodec_find_decoder_by_name(name.c_str());
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, parameters) < 0) {
        TranscoderLog::error("no decoder for stream %d of '%s'", index, spec_.path.c_str());
        avcodec_free_context(&decoder);
        return false;
    }
    decoder->pkt_timebase = format_->streams[index]->time_base;
    decoder->thread_count = 1;
    AVDictionary* options = dictionaryOf(spec_.codecOptions);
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
    // A read error ends the input as the end of the file does; what was read still counts.
    if (av_read_frame(format_, packet_) < 0) {
        for (int index = 0; index < streamCount(); ++index)
            if (decoders_[index] && !decode(inputIndex, index, nullptr, sink))
                return Step::Failed;
        return Step::Ended;
    }
    const int index = packet_->stream_index;
    shiftToStart(packet_);
    const AVRational timeBase = format_->streams[index]->time_base;
    const std::int64_t stamp = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
    if (stamp != AV_NOPTS_VALUE)
        clock_ = stamp * av_q2d(timeBase);
    bool delivered = sink.inputPacket(inputIndex, index, packet_);
    if (delivered && decoders_[index])
        delivered = decode(inputIndex, index, packet_, sink);
    av_packet_unref(packet_);
    return delivered ? Step::Continue : Step::Failed;
}

void DemuxerInput::shiftToStart(AVPacket* packet) const
{
    if (format_->start_time == AV_NOPTS_VALUE)
        return;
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
        frame_->pts = frame_->best_effort_timestamp;
        const bool delivered = sink.inputFrame(inputIndex, stream, frame_);
        av_frame_unref(frame_);
        if (!delivered)
            return false;
    }
    return true;
}
