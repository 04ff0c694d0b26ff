#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;

// A movie or sound file read through FFmpeg's demuxers. Files come from outside (imports, the
// system camera), so they are opened through the "file" protocol only and must be one of the
// container formats the application records or imports.
class DemuxerInput final : public TranscoderInput {
public:
    // Container formats an input may be: QuickTime and its MPEG-4 relatives, and CAF sound.
    static constexpr const char* formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,caf";

    static std::unique_ptr<DemuxerInput> open(const TranscodeInputSpec& spec, const TranscodeCancelCheck& cancelled);
    ~DemuxerInput() override;

    int streamCount() const override;
    Stream stream(int index) const override;
    bool enableDecoding(int index) override;
    Step step(int inputIndex, TranscoderInputSink& sink) override;
    double clock() const override { return clock_; }

private:
    DemuxerInput(
        AVFormatContext* format, const TranscodeInputSpec& spec, std::unique_ptr<TranscodeCancelCheck> cancelled);
    void shiftToStart(AVPacket* packet) const;
    bool decode(int inputIndex, int stream, const AVPacket* packet, TranscoderInputSink& sink);

    AVFormatContext* format_;
    TranscodeInputSpec spec_;
    // Lives at a fixed address because FFmpeg's interrupt callback points at it.
    std::unique_ptr<TranscodeCancelCheck> cancelled_;
    std::vector<AVCodecContext*> decoders_;
    AVPacket* packet_;
    AVFrame* frame_;
    double clock_ = 0;
};
