/*
 * Copies one input stream's packets into an output without decoding them. create adds an output
 * stream carrying the source's codec parameters and time base. packet then filters each incoming
 * packet by the output window and the first key frame, shifts its stamps back by the window's
 * start and passes a new reference to the output.
 */
#include "Classes/VideoRecorder/FFmpeg/StreamCopier.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderOutput.h"

extern "C" {
#include <libavformat/avformat.h>
}

std::unique_ptr<StreamCopier> StreamCopier::create(
    TranscoderOutput& output, int input, int stream, const TranscoderInput::Stream& source, int maxFrames)
{
    AVStream* target = output.newStream();
    if (!target || avcodec_parameters_copy(target->codecpar, source.parameters) < 0) {
        TranscoderLog::error("cannot add a copied stream to '%s'", output.path().c_str());
        return nullptr;
    }
    // The output's container picks its own tag for the codec.
    target->codecpar->codec_tag = 0;
    target->time_base = source.timeBase;
    if (source.frameRate.num > 0)
        target->avg_frame_rate = source.frameRate;
    return std::unique_ptr<StreamCopier>(new StreamCopier(output, input, stream, target, source.timeBase, maxFrames));
}

StreamCopier::StreamCopier(
    TranscoderOutput& output, int input, int stream, AVStream* target, AVRational sourceTimeBase, int maxFrames)
    : TranscoderStream(input, stream, maxFrames, output.spec().startTime, output.spec().duration)
    , output_(output)
    , target_(target)
    , sourceTimeBase_(sourceTimeBase)
    , copy_(av_packet_alloc())
{
}

StreamCopier::~StreamCopier()
{
    av_packet_free(&copy_);
}

bool StreamCopier::packet(AVPacket* packet)
{
    if (isFinished())
        return true;
    const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // Packets with no time stamp at all are kept; those outside the window are skipped but still
    // reported as success.
    if (stamp != AV_NOPTS_VALUE && place(stamp * av_q2d(sourceTimeBase_)) != Placement::Inside)
        return true;
    // Copied packets can only start at a key frame.
    if (!started_ && !(packet->flags & AV_PKT_FLAG_KEY))
        return true;
    started_ = true;
    if (av_packet_ref(copy_, packet) < 0)
        return false;
    // startTime is in microseconds: in a 1/90000 time base, a 2 s start is 180000 ticks,
    // subtracted from both pts and dts.
    const std::int64_t offset = av_rescale_q(startTime(), AV_TIME_BASE_Q, sourceTimeBase_);
    if (copy_->pts != AV_NOPTS_VALUE)
        copy_->pts -= offset;
    if (copy_->dts != AV_NOPTS_VALUE)
        copy_->dts -= offset;
    // The packet counts toward maxFrames before it is written.
    countFrame();
    return output_.writePacket(copy_, sourceTimeBase_, target_);
}
