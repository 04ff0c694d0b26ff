#pragma once

#include <cstdint>

struct AVFrame;
struct AVPacket;

// One stream of an output file, fed from one stream of one input: it copies packets or encodes
// frames, keeps to the output's time window ("-ss", "-t"), and stops taking either at its frame
// limit, at the end of the window, or when its output stops it.
class TranscoderStream {
public:
    // The window in microseconds from the input's start; a duration of 0 runs to the end.
    TranscoderStream(int input, int stream, int maxFrames, std::int64_t startTime = 0, std::int64_t duration = 0)
        : input_(input)
        , stream_(stream)
        , maxFrames_(maxFrames)
        , startTime_(startTime)
        , duration_(duration)
    {
    }
    virtual ~TranscoderStream() = default;

    int input() const { return input_; }
    bool isFedBy(int input, int stream) const { return input == input_ && stream == stream_; }
    bool isFinished() const { return stopped_ || framesWritten_ >= maxFrames_; }
    // Takes nothing more; what it holds is still flushed.
    void stop() { stopped_ = true; }

    // False when writing failed.
    [[nodiscard]] virtual bool packet(AVPacket*) { return true; }
    [[nodiscard]] virtual bool frame(AVFrame*) { return true; }
    [[nodiscard]] virtual bool flush() { return true; }

protected:
    enum class Placement { BeforeStart, Inside, AfterEnd };

    int framesLeft() const { return maxFrames_ - framesWritten_; }
    void countFrame() { ++framesWritten_; }
    // Where a time stamp (seconds into the input) falls; one after the end stops the stream.
    Placement place(double seconds);
    std::int64_t startTime() const { return startTime_; }
    double startSeconds() const { return startTime_ / 1e6; }
    std::int64_t duration() const { return duration_; }

private:
    int input_;
    int stream_;
    int maxFrames_;
    std::int64_t startTime_;
    std::int64_t duration_;
    int framesWritten_ = 0;
    bool stopped_ = false;
};
