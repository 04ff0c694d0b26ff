#pragma once

#include "Platform/Media/MovieWriter.h"

#include <filesystem>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// The capture stand-in's movie writer: camera frames encoded as H.264 (MPEG-4 part 2 where the
// encoder is missing) into a QuickTime file. The movie is written to a new private file beside
// its path and renamed into place only when complete, so a failed recording leaves nothing and a
// link planted at the path is never followed.
class QuickTimeMovieWriter final : public platform::MovieWriter {
public:
    // The factory the application installs (CaptureMovieFileOutput::setMovieWriterFactory).
    static std::unique_ptr<platform::MovieWriter> create(
        const std::filesystem::path& path, platform::Size size, int framesPerSecond, platform::CaptureError* error);
    ~QuickTimeMovieWriter() override;

    bool appendFrame(const platform::Image& frame, double seconds) override;
    bool finish(platform::CaptureError* error) override;

private:
    struct Parts;

    explicit QuickTimeMovieWriter(std::unique_ptr<Parts> parts);
    bool encode(AVFrame* frame);

    std::unique_ptr<Parts> parts_;
    long long lastStamp_ = -1;
    bool failed_ = false;
    bool finished_ = false;
};
