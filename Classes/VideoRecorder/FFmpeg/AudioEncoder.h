#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderStream.h"

#include <cstdint>
#include <memory>

class TranscoderOutput;
struct AVAudioFifo;
struct AVCodec;
struct AVCodecContext;
struct AVStream;
struct SwrContext;

// An audio stream encoded from decoded frames: the samples are converted to the encoder's sample
// format, rate ("-ar") and channels ("-ac"), gathered into frames of the encoder's size, and
// encoded at the output's audio bit rate ("-ab"). Time stamps count the samples written, so the
// stream has no gaps; "-t" ends it at the exact sample and "-aframes" counts encoded frames.
class AudioEncoder final : public TranscoderStream {
public:
    static std::unique_ptr<AudioEncoder> create(TranscoderOutput& output, int input, int stream,
        const TranscoderInput::Stream& source, const AVCodec* codec, const TranscodeOutputSpec& spec);
    ~AudioEncoder() override;

    bool frame(AVFrame* frame) override;
    bool flush() override;

private:
    AudioEncoder(TranscoderOutput& output, int input, int stream, AVCodecContext* encoder, AVStream* target,
        AVRational sourceTimeBase, const TranscodeOutputSpec& spec);
    bool prepareResampler(const AVFrame* frame);
    // Converts the frame's samples (null: what the resampler still holds) into the queue.
    bool resample(const AVFrame* frame);
    // Encodes the queued samples in frames of the encoder's size; at the end, the rest too.
    bool encodeQueued(bool atEnd);
    bool fillChunk(int samples);

    TranscoderOutput& output_;
    AVCodecContext* encoder_;
    AVStream* target_;
    AVRational sourceTimeBase_;
    SwrContext* resampler_ = nullptr;
    // What the resampler was made for: a frame of another kind needs a new one.
    int resamplerRate_ = 0;
    int resamplerFormat_ = -1;
    int resamplerChannels_ = 0;
    AVAudioFifo* queue_;
    AVFrame* chunk_;
    AVPacket* packet_;
    int frameSize_;
    std::int64_t samplesWritten_ = 0;
    std::int64_t sampleLimit_;
};
