#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderStream.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVOutputFormat;
struct AVStream;

// One output file of a run. It is written under a temporary name beside its final path and only
// renamed into place once complete, so a failed run leaves no output and never replaces a file;
// an existing output is refused unless the run may overwrite.
class TranscoderOutput {
public:
    static std::unique_ptr<TranscoderOutput> create(
        const TranscodeOutputSpec& spec, bool overwrite, const TranscodeCancelCheck& cancelled);
    ~TranscoderOutput();
    TranscoderOutput(const TranscoderOutput&) = delete;
    TranscoderOutput& operator=(const TranscoderOutput&) = delete;

    const std::string& path() const { return spec_.path; }
    const TranscodeOutputSpec& spec() const { return spec_; }
    const AVOutputFormat* format() const;
    bool wantsGlobalHeaders() const;

    AVStream* newStream();
    // Opens the encoder with the output's codec options and gives it a stream of its own; null
    // when either fails.
    AVStream* openEncoderStream(AVCodecContext* encoder, const AVCodec* codec);
    void addStream(std::unique_ptr<TranscoderStream> stream);
    const std::vector<std::unique_ptr<TranscoderStream>>& streams() const { return streams_; }

    [[nodiscard]] bool writeHeader();
    // Rescales the packet from `timeBase` into the target stream and writes it; takes its data.
    // Past the size limit packets are dropped.
    [[nodiscard]] bool writePacket(AVPacket* packet, AVRational timeBase, AVStream* target);
    // Sends the frame (null: the end) to the encoder and writes every packet it has ready.
    [[nodiscard]] bool encode(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, AVStream* target);
    bool isFinished() const;
    // With "-shortest": stops every stream once one of them has ended or run out of input.
    void stopAtShortest(const std::vector<bool>& inputEnded);
    // Flushes the streams, writes the trailer and puts the file in place.
    [[nodiscard]] bool finish();

private:
    TranscoderOutput(AVFormatContext* context, const TranscodeOutputSpec& spec, std::filesystem::path temporary,
        bool overwrite, std::unique_ptr<TranscodeCancelCheck> cancelled);
    bool putInPlace();
    bool reachedSizeLimit() const;
    static bool rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

    AVFormatContext* context_;
    TranscodeOutputSpec spec_;
    std::filesystem::path temporary_;
    bool overwrite_;
    // Lives at a fixed address because FFmpeg's interrupt callback points at it.
    std::unique_ptr<TranscodeCancelCheck> cancelled_;
    std::vector<std::unique_ptr<TranscoderStream>> streams_;
    bool finished_ = false;
};
