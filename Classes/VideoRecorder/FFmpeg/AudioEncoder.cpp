/*
 * Encodes one output's audio stream from decoded frames. create chooses a sample format, rate and
 * channel layout the codec accepts, opens the encoder through the output and hands ownership of
 * the codec context to the object. frame converts each input frame with a resampler that is
 * rebuilt when the input's kind changes, appends the result to a sample FIFO, and drains it in
 * chunks of the encoder's frame size, stamped with the running sample count. flush drains the
 * resampler and the rest of the queue before passing a null frame to the output.
 */
#include "Classes/VideoRecorder/FFmpeg/AudioEncoder.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderOutput.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

// Encoders that take any number of samples get them in frames of this size.
constexpr int variableFrameSize = 1024;

// Keeps the source format when the codec lists no formats or lists the source's; otherwise the
// codec's first listed format is taken, and the resampler converts to it.
AVSampleFormat chooseSampleFormat(const AVCodec* codec, AVSampleFormat source)
{
    if (!codec->sample_fmts)
        return source;
    for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
        if (*format == source)
            return source;
    return codec->sample_fmts[0];
}

// The asked-for rate when the encoder takes it, else the nearest rate it does take.
int chooseSampleRate(const AVCodec* codec, int wanted)
{
    // A codec with no rate list is taken to accept the wanted rate as is.
    if (!codec->supported_samplerates)
        return wanted;
    int best = codec->supported_samplerates[0];
    // With rates 44100 and 48000 and 32000 wanted, 44100 is 12100 away and 48000 is 16000 away, so
    // 44100 wins; on a tie the earlier rate stays.
    for (const int* rate = codec->supported_samplerates; *rate; ++rate)
        if (std::abs(*rate - wanted) < std::abs(best - wanted))
            best = *rate;
    return best;
}

void channelLayoutOf(AVChannelLayout* layout, const AVChannelLayout& source, int channels)
{
    // An asked-for channel count wins with its default layout; otherwise an ordered source layout
    // is copied; otherwise a default layout for the source's count, at least one channel, is used.
    if (channels > 0)
        av_channel_layout_default(layout, channels);
    else if (source.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(layout, &source);
    else
        av_channel_layout_default(layout, std::max(source.nb_channels, 1));
}

void configure(AVCodecContext* encoder, const AVCodec* codec, const TranscodeOutputSpec& spec,
    const AVCodecParameters* source, bool globalHeader)
{
    encoder->sample_fmt = chooseSampleFormat(codec, static_cast<AVSampleFormat>(source->format));
    // A spec rate of zero or less keeps the source rate, which is still snapped to a rate the
    // codec accepts.
    encoder->sample_rate = chooseSampleRate(codec, spec.sampleRate > 0 ? spec.sampleRate : source->sample_rate);
    channelLayoutOf(&encoder->ch_layout, source->ch_layout, spec.channels);
    // One tick per sample, so the pts that fillChunk sets from samplesWritten_ is already in the
    // encoder's time base.
    encoder->time_base = { 1, encoder->sample_rate };
    encoder->thread_count = spec.threads;
    if (spec.audioBitRate > 0)
        encoder->bit_rate = spec.audioBitRate;
    if (globalHeader)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

} // namespace

std::unique_ptr<AudioEncoder> AudioEncoder::create(TranscoderOutput& output, int input, int stream,
    const TranscoderInput::Stream& source, const AVCodec* codec, const TranscodeOutputSpec& spec)
{
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    // A source without a positive sample rate gets no encoder.
    if (!encoder || source.parameters->sample_rate <= 0)
        return nullptr;
    configure(encoder, codec, spec, source.parameters, output.wantsGlobalHeaders());
    AVStream* target = output.openEncoderStream(encoder, codec);
    if (!target) {
        TranscoderLog::error("cannot open the %s encoder at %d Hz, %d channels for '%s'", codec->name,
            encoder->sample_rate, encoder->ch_layout.nb_channels, output.path().c_str());
        // Freed here only on failure; on success the AudioEncoder owns the context and frees it in
        // its destructor.
        avcodec_free_context(&encoder);
        return nullptr;
    }
    // The stream keeps the encoder's one-tick-per-sample time base, so packet stamps need no
    // rescaling between the two.
    target->time_base = encoder->time_base;
    return std::unique_ptr<AudioEncoder>(
        new AudioEncoder(output, input, stream, encoder, target, source.timeBase, spec));
}

AudioEncoder::AudioEncoder(TranscoderOutput& output, int input, int stream, AVCodecContext* encoder, AVStream* target,
    AVRational sourceTimeBase, const TranscodeOutputSpec& spec)
    : TranscoderStream(input, stream, spec.maxAudioFrames, spec.startTime, spec.duration)
    , output_(output)
    , encoder_(encoder)
    , target_(target)
    , sourceTimeBase_(sourceTimeBase)
    , queue_(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, variableFrameSize))
    , chunk_(av_frame_alloc())
    , packet_(av_packet_alloc())
    , frameSize_(encoder->frame_size > 0 && !(encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
              ? encoder->frame_size
              : variableFrameSize)
    , sampleLimit_(spec.duration > 0 ? av_rescale(spec.duration, encoder->sample_rate, AV_TIME_BASE) : INT64_MAX)
{
}

AudioEncoder::~AudioEncoder()
{
    swr_free(&resampler_);
    av_audio_fifo_free(queue_);
    av_frame_free(&chunk_);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
}

bool AudioEncoder::frame(AVFrame* frame)
{
    if (isFinished())
        return true;
    // The end is counted in samples, so that what is queued before it still goes out.
    if (frame->pts != AV_NOPTS_VALUE && frame->pts * av_q2d(sourceTimeBase_) < startSeconds())
        return true;
    return resample(frame) && encodeQueued(false);
}

bool AudioEncoder::flush()
{
    // A missing resampler means no frame was ever converted, so there is nothing to drain. Once
    // finished, only the end-of-stream call to the output remains.
    if (!isFinished() && resampler_ && !(resample(nullptr) && encodeQueued(true)))
        return false;
    return output_.encode(encoder_, nullptr, packet_, target_);
}

bool AudioEncoder::prepareResampler(const AVFrame* frame)
{
    // Only rate, format and channel count are compared; a change of layout with the same count
    // keeps the old resampler.
    if (resampler_ && frame->sample_rate == resamplerRate_ && frame->format == resamplerFormat_
        && frame->ch_layout.nb_channels == resamplerChannels_)
        return true;
    swr_free(&resampler_);
    AVChannelLayout layout {};
    // Passing zero channels makes channelLayoutOf copy the frame's layout, or fall back to a
    // default for its count.
    channelLayoutOf(&layout, frame->ch_layout, 0);
    const int made = swr_alloc_set_opts2(&resampler_, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
        &layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    // The frame's kind is recorded before initialisation is checked; after a failure resampler_ is
    // null, so the next frame rebuilds anyway.
    resamplerRate_ = frame->sample_rate;
    resamplerFormat_ = frame->format;
    resamplerChannels_ = frame->ch_layout.nb_channels;
    if (made < 0 || swr_init(resampler_) < 0) {
        TranscoderLog::error("cannot convert %d Hz audio for '%s'", frame->sample_rate, output_.path().c_str());
        swr_free(&resampler_);
        return false;
    }
    return true;
}

bool AudioEncoder::resample(const AVFrame* frame)
{
    if (frame && !prepareResampler(frame))
        return false;
    // An upper bound on the output for this input plus what the resampler still buffers; with no
    // frame, only the buffered remainder is counted. A negative value is an error, zero means
    // nothing to write.
    const int capacity = swr_get_out_samples(resampler_, frame ? frame->nb_samples : 0);
    if (capacity <= 0)
        return capacity == 0;
    std::uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(
            &converted, nullptr, encoder_->ch_layout.nb_channels, capacity, encoder_->sample_fmt, 0)
        < 0)
        return false;
    // A null input makes swr_convert flush the samples it held back.
    const int made = swr_convert(resampler_, converted, capacity,
        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, frame ? frame->nb_samples : 0);
    const bool queued = made >= 0 && av_audio_fifo_write(queue_, reinterpret_cast<void**>(converted), made) == made;
    // The sample block is freed before the pointer array that holds its address.
    av_freep(&converted[0]);
    av_freep(&converted);
    return queued;
}

bool AudioEncoder::encodeQueued(bool atEnd)
{
    while (!isFinished()) {
        const int queued = av_audio_fifo_size(queue_);
        // With 1024-sample frames and 2500 samples queued, two chunks go out and 452 wait for more
        // input or the end.
        if (queued == 0 || (queued < frameSize_ && !atEnd))
            return true;
        const std::int64_t allowed = sampleLimit_ - samplesWritten_;
        // The last chunk is cut at the sample limit: with a limit of 120000 and 119500 written,
        // 500 samples go out.
        const int samples = static_cast<int>(std::min<std::int64_t>({ queued, frameSize_, allowed }));
        if (!fillChunk(samples))
            return false;
        samplesWritten_ += samples;
        // Counts the chunk toward the frame limit given to the base class.
        countFrame();
        if (!output_.encode(encoder_, chunk_, packet_, target_))
            return false;
        if (samplesWritten_ >= sampleLimit_)
            stop();
    }
    return true;
}

bool AudioEncoder::fillChunk(int samples)
{
    // An encoder of fixed frames that cannot take a short last one gets it padded with silence.
    const bool padded = samples < frameSize_ && encoder_->frame_size > 0
        && !(encoder_->codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME));
    // Releases the previous chunk's buffer before the frame is filled again.
    av_frame_unref(chunk_);
    chunk_->nb_samples = padded ? frameSize_ : samples;
    chunk_->format = encoder_->sample_fmt;
    chunk_->sample_rate = encoder_->sample_rate;
    if (av_channel_layout_copy(&chunk_->ch_layout, &encoder_->ch_layout) < 0 || av_frame_get_buffer(chunk_, 0) < 0)
        return false;
    if (padded)
        av_samples_set_silence(chunk_->extended_data, samples, frameSize_ - samples, encoder_->ch_layout.nb_channels,
            encoder_->sample_fmt);
    chunk_->pts = samplesWritten_;
    return av_audio_fifo_read(queue_, reinterpret_cast<void**>(chunk_->extended_data), samples) == samples;
}
