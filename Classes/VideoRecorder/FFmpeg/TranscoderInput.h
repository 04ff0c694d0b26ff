#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscoderInputSink.h"

#include <functional>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

// Answers true once the run that asks has been cancelled.
using TranscodeCancelCheck = std::function<bool()>;

// One input file of a run.
class TranscoderInput {
public:
    struct Stream {
        const AVCodecParameters* parameters = nullptr;
        AVRational timeBase { 0, 1 };
        // Zero when the input cannot tell.
        AVRational frameRate { 0, 1 };
    };

    enum class Step { Continue, Ended, Failed };

    virtual ~TranscoderInput() = default;

    virtual int streamCount() const = 0;
    virtual Stream stream(int index) const = 0;
    // Whether the input has packets to pass through unchanged; false when it only has frames.
    virtual bool hasPackets() const { return true; }
    // Opens what turns the stream's packets into frames; false when that is impossible.
    [[nodiscard]] virtual bool enableDecoding(int index) = 0;
    // Reads one packet (or frame) and hands it on; at the end, drains the decoders first.
    virtual Step step(int inputIndex, TranscoderInputSink& sink) = 0;
    // Seconds into the input of what was read last, so that a run reads its inputs side by side.
    virtual double clock() const = 0;
};
