#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"

#include "Platform/Graphics/DecodeDeadline.h"
#include "Platform/Graphics/DecodeLimits.h"

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;

// A movie or sound file read through FFmpeg's demuxers. Files come from outside (imports, the
// system camera), so they are opened through the "file" protocol only and must be one of the
// container formats the application records or imports. The limits bound what opening may read,
// the size of a picture, and the time from opening to the first picture when pictures are
// decoded; streams that are neither video nor sound are not read.
class DemuxerInput final : public TranscoderInput {
public:
    // Container formats an input may be: QuickTime and its MPEG-4 relatives, and CAF sound.
    static constexpr const char* formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,caf";
    // What opening may read to learn the streams: bytes, and seconds of the movie.
    static constexpr const char* probeBytes = "4194304";
    static constexpr const char* analyzeMicroseconds = "2000000";
    // Phone movies carry a few metadata tracks beside picture and sound.
    static constexpr const char* maximumStreams = "16";

    static std::unique_ptr<DemuxerInput> open(const TranscodeInputSpec& spec, const TranscodeCancelCheck& cancelled,
        const platform::DecodeLimits& limits = platform::DecodeLimits::outside());
    ~DemuxerInput() override;

    int streamCount() const override;
    Stream stream(int index) const override;
    bool enableDecoding(int index) override;
    Step step(int inputIndex, TranscoderInputSink& sink) override;
    double clock() const override { return clock_; }

private:
    DemuxerInput(AVFormatContext* format, const TranscodeInputSpec& spec, const platform::DecodeLimits& limits,
        std::unique_ptr<TranscodeCancelCheck> cancelled, std::shared_ptr<platform::DecodeDeadline> deadline);
    static bool readStreams(AVFormatContext* format, const TranscodeInputSpec& spec,
        const platform::DecodeLimits& limits, const platform::DecodeDeadline& deadline);
    static bool picturesFit(
        AVFormatContext* format, const TranscodeInputSpec& spec, const platform::DecodeLimits& limits);
    // Samples are stored in the file, so a table claiming more bytes than it holds is broken or
    // crafted to make every read fail after a large allocation.
    static bool sampleTableFits(AVFormatContext* format, const TranscodeInputSpec& spec);
    bool outOfTime() const;
    bool decodesVideo() const;
    void shiftToStart(AVPacket* packet) const;
    bool decode(int inputIndex, int stream, const AVPacket* packet, TranscoderInputSink& sink);

    AVFormatContext* format_;
    TranscodeInputSpec spec_;
    platform::DecodeLimits limits_;
    // Lives at a fixed address because FFmpeg's interrupt callback points at it; it answers true
    // on cancellation and once the deadline has passed.
    std::unique_ptr<TranscodeCancelCheck> cancelled_;
    std::shared_ptr<platform::DecodeDeadline> deadline_;
    bool deliveredPicture_ = false;
    std::vector<AVCodecContext*> decoders_;
    AVPacket* packet_;
    AVFrame* frame_;
    double clock_ = 0;
};
