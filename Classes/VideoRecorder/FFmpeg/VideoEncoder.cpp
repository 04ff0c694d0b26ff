/*
 * Encodes decoded video frames for one output stream. create picks a pixel format and frame rate,
 * configures an encoder context, and has the output open it and its stream before the object
 * exists. Each frame is then checked against the time window, given a number of copies that keeps
 * a constant rate, scaled when its size or format differs, and stamped with consecutive encoder
 * ticks. nextStamp_ and the scaler cache carry over between frames, and flush drains the encoder
 * at the end.
 */
#include "Classes/VideoRecorder/FFmpeg/VideoEncoder.h"

#include "Classes/VideoRecorder/FFmpeg/FrameRateSync.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderOutput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderSupport.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

AVPixelFormat chooseFormat(const AVCodec* codec, const TranscodeOutputSpec& spec, AVPixelFormat source)
{
    // A name FFmpeg does not know gives AV_PIX_FMT_NONE, and create then makes no encoder.
    if (!spec.pixelFormat.empty())
        return av_get_pix_fmt(spec.pixelFormat.c_str());
    // Stills are kept as plain 8-bit RGB.
    if (codec->id == AV_CODEC_ID_PNG)
        return AV_PIX_FMT_RGB24;
    // A codec that lists no formats is given the source's format unchanged.
    if (!codec->pix_fmts)
        return source;
    // Picks the listed format that loses least when converting from the source.
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

AVRational chooseRate(const TranscodeOutputSpec& spec, const TranscoderInput::Stream& source)
{
    if (spec.frameRate.isSet())
        return { spec.frameRate.numerator, spec.frameRate.denominator };
    if (source.frameRate.num > 0 && source.frameRate.den > 0)
        return source.frameRate;
    // Neither the spec nor the source gives a rate, so 25 frames a second is used.
    return { 25, 1 };
}

void configure(AVCodecContext* encoder, const TranscodeOutputSpec& spec, const TranscoderInput::Stream& source,
    AVPixelFormat format, bool globalHeader)
{
    const AVRational rate = chooseRate(spec, source);
    encoder->width = spec.width > 0 ? spec.width : source.parameters->width;
    encoder->height = spec.height > 0 ? spec.height : source.parameters->height;
    encoder->pix_fmt = format;
    // One time-base tick is one frame: 30000/1001 fps gives a time base of 1001/30000, so pts
    // counts frames.
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->thread_count = spec.threads;
    if (spec.videoBitRate > 0)
        encoder->bit_rate = spec.videoBitRate;
    if (spec.quantiser > 0) {
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        // Quality is set in lambda units; a quantiser of 3 gives 3 × 118 = 354.
        encoder->global_quality = static_cast<int>(std::lrint(FF_QP2LAMBDA * spec.quantiser));
    }
    if (spec.intraOnly)
        encoder->gop_size = 0;
    // The sample aspect is the display aspect times height over width: 16:9 at 640x480 gives
    // 7680/5760, reduced to 4/3.
    if (spec.aspectRatio.isSet())
        av_reduce(&encoder->sample_aspect_ratio.num, &encoder->sample_aspect_ratio.den,
            static_cast<std::int64_t>(spec.aspectRatio.numerator) * encoder->height,
            static_cast<std::int64_t>(spec.aspectRatio.denominator) * encoder->width, 255);
    // Codec headers then go into extradata for containers that want them in their own header.
    if (globalHeader)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// Bicubic unless the vector's scaler options say otherwise.
SwsContext* makeScaler(const AVFrame* frame, const AVCodecContext* encoder, const TranscodeNamedOptions& options)
{
    SwsContext* scaler = sws_alloc_context();
    if (!scaler)
        return nullptr;
    av_opt_set_int(scaler, "srcw", frame->width, 0);
    av_opt_set_int(scaler, "srch", frame->height, 0);
    av_opt_set_int(scaler, "src_format", frame->format, 0);
    av_opt_set_int(scaler, "dstw", encoder->width, 0);
    av_opt_set_int(scaler, "dsth", encoder->height, 0);
    av_opt_set_int(scaler, "dst_format", encoder->pix_fmt, 0);
    // The defaults are set before the named options so any of those options can override them.
    av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0);
    AVDictionary* named = dictionaryOf(options);
    const int set = av_opt_set_dict(scaler, &named);
    av_dict_free(&named);
    // On a bad option or a failed init the half-made context is freed and null returned.
    if (set < 0 || sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

} // namespace

std::unique_ptr<VideoEncoder> VideoEncoder::create(TranscoderOutput& output, int input, int stream,
    const TranscoderInput::Stream& source, const AVCodec* codec, const TranscodeOutputSpec& spec)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(source.parameters->format);
    const AVPixelFormat format = chooseFormat(codec, spec, sourceFormat);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    if (!encoder || format == AV_PIX_FMT_NONE)
        return nullptr;
    // Global headers must be asked for before the encoder is opened, as must every setting here.
    configure(encoder, spec, source, format, output.wantsGlobalHeaders());
    AVStream* target = output.openEncoderStream(encoder, codec);
    if (!target) {
        TranscoderLog::error("cannot open the %s encoder at %dx%d %s for '%s'", codec->name, encoder->width,
            encoder->height, av_get_pix_fmt_name(format), output.path().c_str());
        // On success the new VideoEncoder owns the context and frees it in its destructor.
        avcodec_free_context(&encoder);
        return nullptr;
    }
    // The output stream takes the encoder's time base, rate and aspect so the muxer stamps packets
    // as the encoder does.
    target->time_base = encoder->time_base;
    target->avg_frame_rate = encoder->framerate;
    target->sample_aspect_ratio = encoder->sample_aspect_ratio;
    return std::unique_ptr<VideoEncoder>(
        new VideoEncoder(output, input, stream, encoder, target, source.timeBase, spec));
}

VideoEncoder::VideoEncoder(TranscoderOutput& output, int input, int stream, AVCodecContext* encoder, AVStream* target,
    AVRational sourceTimeBase, const TranscodeOutputSpec& spec)
    : TranscoderStream(input, stream, spec.maxVideoFrames, spec.startTime, spec.duration)
    , output_(output)
    , encoder_(encoder)
    , target_(target)
    , sourceTimeBase_(sourceTimeBase)
    , scalerOptions_(spec.scalerOptions)
    , scaled_(av_frame_alloc())
    , passed_(av_frame_alloc())
    , packet_(av_packet_alloc())
{
}

VideoEncoder::~VideoEncoder()
{
    // The encoder context is freed last, after the frames and packet it may have shared buffers
    // with.
    sws_freeContext(scaler_);
    av_frame_free(&scaled_);
    av_frame_free(&passed_);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
}

bool VideoEncoder::frame(AVFrame* frame)
{
    // A finished stream drops frames without reporting an error.
    if (isFinished())
        return true;
    const double seconds = frame->pts * av_q2d(sourceTimeBase_);
    // A frame without a time stamp skips the window check; one before the start is dropped, one
    // past the end stops the stream.
    if (frame->pts != AV_NOPTS_VALUE && place(seconds) != Placement::Inside)
        return true;
    // How many encoder ticks the frame lies past the next stamp to be written: at 25 fps, start 0,
    // a frame at 1.0 s with nextStamp_ 23 gives 25 − 23 = 2.
    const double delta = frame->pts == AV_NOPTS_VALUE
        ? 0.0
        : (seconds - startSeconds()) / av_q2d(encoder_->time_base) - nextStamp_;
    // Zero or fewer copies drop the frame; the count never exceeds the frames left under the
    // limit.
    const int copies = std::min(constantRateCopies(delta), framesLeft());
    if (copies <= 0)
        return true;
    AVFrame* picture = prepare(frame);
    bool sent = picture != nullptr;
    for (int copy = 0; copy < copies && sent; ++copy) {
        // Stamps are consecutive ticks, so every copy of one picture gets a time of its own.
        picture->pts = nextStamp_++;
        picture->quality = encoder_->global_quality;
        // Clearing the decoder's picture type leaves the encoder free to choose the frame types.
        picture->pict_type = AV_PICTURE_TYPE_NONE;
        sent = send(picture);
        // A copy counts toward the limit even when its send failed; the loop ends after that copy.
        countFrame();
    }
    // Releases the reference to the caller's frame; when the scaled frame was used, passed_ is
    // already empty.
    av_frame_unref(passed_);
    return sent;
}

AVFrame* VideoEncoder::prepare(AVFrame* frame)
{
    // Only a reference is taken, and setting pts on passed_ later leaves the caller's frame
    // unchanged.
    if (frame->width == encoder_->width && frame->height == encoder_->height && frame->format == encoder_->pix_fmt)
        return av_frame_ref(passed_, frame) >= 0 ? passed_ : nullptr;
    if (!prepareScaler(frame))
        return nullptr;
    // The scaled frame's buffer is allocated once, at the encoder's size and format, and reused
    // after that.
    if (!scaled_->buf[0]) {
        scaled_->format = encoder_->pix_fmt;
        scaled_->width = encoder_->width;
        scaled_->height = encoder_->height;
        if (av_frame_get_buffer(scaled_, 0) < 0)
            return nullptr;
    }
    // The encoder may still hold the previous picture.
    if (av_frame_make_writable(scaled_) < 0)
        return nullptr;
    // The whole source height is converted into the scaled frame's planes.
    sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, scaled_->data, scaled_->linesize);
    return scaled_;
}

bool VideoEncoder::prepareScaler(const AVFrame* frame)
{
    // The scaler is reused while frames keep the size and format it was made for.
    if (scaler_ && frame->width == scalerWidth_ && frame->height == scalerHeight_ && frame->format == scalerFormat_)
        return true;
    sws_freeContext(scaler_);
    scaler_ = makeScaler(frame, encoder_, scalerOptions_);
    // The key is recorded even when creation fails, but a null scaler_ fails the check above, so
    // the next frame tries again.
    scalerWidth_ = frame->width;
    scalerHeight_ = frame->height;
    scalerFormat_ = frame->format;
    if (!scaler_)
        TranscoderLog::error("cannot scale %dx%d %s to %dx%d for '%s'", frame->width, frame->height,
            av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format)), encoder_->width, encoder_->height,
            output_.path().c_str());
    return scaler_ != nullptr;
}

bool VideoEncoder::send(AVFrame* frame)
{
    // Every send uses this stream's one packet and target stream.
    return output_.encode(encoder_, frame, packet_, target_);
}

bool VideoEncoder::flush()
{
    // A null frame is FFmpeg's end-of-stream signal, asking the encoder for what it still holds.
    return send(nullptr);
}
