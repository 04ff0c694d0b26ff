#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"

#include <memory>
#include <string>

class FrameQueue;

// The recorder's frames as a raw-video input: a file whose name ends in ".rgb" stands for the
// frame ring, from which frames are taken as they come and handed on without copying, each
// stamped with its stream position in frame intervals. The file itself must exist; its bytes are
// never read.
class RecorderInput final : public TranscoderInput {
public:
    // The recorder's input name: the file name's suffix from its first dot is exactly ".rgb".
    // Only the file name counts, so folders with dots in their names do not matter.
    static bool isRecorderInputPath(const std::string& path);

    static std::unique_ptr<RecorderInput> open(
        const TranscodeInputSpec& spec, FrameQueue& queue, TranscodeCancelCheck cancelled);
    ~RecorderInput() override;

    int streamCount() const override { return 1; }
    Stream stream(int index) const override;
    bool hasPackets() const override { return false; }
    bool enableDecoding(int) override { return true; }
    Step step(int inputIndex, TranscoderInputSink& sink) override;
    double clock() const override { return clock_; }

private:
    RecorderInput(FrameQueue& queue, TranscodeCancelCheck cancelled, AVCodecParameters* parameters, AVRational rate,
        AVFrame* frame);

    FrameQueue& queue_;
    TranscodeCancelCheck cancelled_;
    AVCodecParameters* parameters_;
    AVRational frameRate_;
    AVFrame* frame_;
    double clock_ = 0;
};
