#pragma once

struct AVFrame;
struct AVPacket;

// One stream of an output file, fed from one stream of one input: it copies packets or encodes
// frames, and stops taking either at its frame limit.
class TranscoderStream {
public:
    TranscoderStream(int input, int stream, int maxFrames)
        : input_(input)
        , stream_(stream)
        , maxFrames_(maxFrames)
    {
    }
    virtual ~TranscoderStream() = default;

    bool isFedBy(int input, int stream) const { return input == input_ && stream == stream_; }
    bool isFinished() const { return framesWritten_ >= maxFrames_; }

    // False when writing failed.
    [[nodiscard]] virtual bool packet(AVPacket*) { return true; }
    [[nodiscard]] virtual bool frame(AVFrame*) { return true; }
    [[nodiscard]] virtual bool flush() { return true; }

protected:
    int framesLeft() const { return maxFrames_ - framesWritten_; }
    void countFrame() { ++framesWritten_; }

private:
    int input_;
    int stream_;
    int maxFrames_;
    int framesWritten_ = 0;
};
