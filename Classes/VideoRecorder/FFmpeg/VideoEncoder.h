#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderStream.h"

#include <cstdint>
#include <memory>

class TranscoderOutput;
struct AVCodec;
struct AVCodecContext;
struct AVStream;
struct SwsContext;

// A video stream encoded from decoded frames: it holds the output's constant frame rate by
// duplicating or dropping frames, scales (bicubic unless scaler options say otherwise) when size or
// pixel format differ, and encodes. A frame that needs no scaling goes to the encoder as it is,
// without a copy.
class VideoEncoder final : public TranscoderStream {
public:
    static std::unique_ptr<VideoEncoder> create(TranscoderOutput& output, int input, int stream,
        const TranscoderInput::Stream& source, const AVCodec* codec, const TranscodeOutputSpec& spec);
    ~VideoEncoder() override;

    bool frame(AVFrame* frame) override;
    bool flush() override;

private:
    VideoEncoder(TranscoderOutput& output, int input, int stream, AVCodecContext* encoder, AVStream* target,
        AVRational sourceTimeBase, const TranscodeOutputSpec& spec);
    AVFrame* prepare(AVFrame* frame);
    bool prepareScaler(const AVFrame* frame);
    bool send(AVFrame* frame);

    TranscoderOutput& output_;
    AVCodecContext* encoder_;
    AVStream* target_;
    AVRational sourceTimeBase_;
    TranscodeNamedOptions scalerOptions_;
    SwsContext* scaler_ = nullptr;
    // What the scaler was made for: a frame of another size or format needs a new one.
    int scalerWidth_ = 0;
    int scalerHeight_ = 0;
    int scalerFormat_ = -1;
    AVFrame* scaled_;
    AVFrame* passed_;
    AVPacket* packet_;
    // The output time stamp of the next frame, in encoder intervals.
    std::int64_t nextStamp_ = 0;
};
