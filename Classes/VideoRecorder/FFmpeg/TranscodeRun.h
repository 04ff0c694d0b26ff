#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FrameQueue;
class TranscoderOutput;

// One run of the transcoder, from an argument vector to finished output files: open the inputs,
// give each output a video and an audio stream from the first input streams of those kinds, read
// the inputs side by side, copy or encode, and put the outputs in place. Everything a run needs
// lives here, so runs share no state but the recorder's frame ring.
class TranscodeRun final : public TranscoderInputSink {
public:
    enum Status { Succeeded = 0, Failed = 1, Cancelled = 255 };

    explicit TranscodeRun(TranscodeCancelCheck cancelled);
    ~TranscodeRun() override;

    Status run(const std::vector<std::string>& arguments);

    bool inputPacket(int input, int stream, AVPacket* packet) override;
    bool inputFrame(int input, int stream, AVFrame* frame) override;

private:
    Status failure() const;
    bool openInputs(const TranscodeJob& job);
    bool openOutputs(const TranscodeJob& job);
    bool addStreams(TranscoderOutput& output);
    bool addMappedStreams(TranscoderOutput& output);
    bool addMappedStream(TranscoderOutput& output, int input, int stream, AVMediaType type);
    bool addVideo(TranscoderOutput& output, int input, int stream);
    bool addAudio(TranscoderOutput& output, int input, int stream);
    std::optional<std::pair<int, int>> takeStream(AVMediaType type, int inputCount);
    bool transcode();
    int nextInput() const;
    bool allOutputsFinished() const;
    template <typename Handover> bool deliver(int input, int stream, Handover handover);

    TranscodeCancelCheck cancelled_;
    // Kept for the run: a recorder input reads it until the inputs below are gone.
    std::shared_ptr<FrameQueue> recorderQueue_;
    std::vector<std::unique_ptr<TranscoderInput>> inputs_;
    std::vector<bool> inputEnded_;
    // Per input, per stream: already feeds an output stream.
    std::vector<std::vector<bool>> streamTaken_;
    std::vector<std::unique_ptr<TranscoderOutput>> outputs_;
};
