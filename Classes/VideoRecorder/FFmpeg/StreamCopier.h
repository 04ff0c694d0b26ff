#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderStream.h"

#include <memory>

class TranscoderOutput;
struct AVStream;

// A stream passed through without re-encoding: every packet of its input stream within the
// output's window goes into the output unchanged, from the first key frame on, its time stamps
// only shifted to the window's start and rescaled.
class StreamCopier final : public TranscoderStream {
public:
    static std::unique_ptr<StreamCopier> create(
        TranscoderOutput& output, int input, int stream, const TranscoderInput::Stream& source, int maxFrames);
    ~StreamCopier() override;

    bool packet(AVPacket* packet) override;

private:
    StreamCopier(
        TranscoderOutput& output, int input, int stream, AVStream* target, AVRational sourceTimeBase, int maxFrames);

    TranscoderOutput& output_;
    AVStream* target_;
    AVRational sourceTimeBase_;
    AVPacket* copy_;
    bool started_ = false;
};
