#pragma once

struct AVFrame;
struct AVPacket;

// Where an input delivers what it reads: packets for streams that are copied, decoded frames for
// streams that are encoded. Time stamps are in the stream's time base with the input's start moved
// to zero. A false answer (a failed write) stops the run.
class TranscoderInputSink {
public:
    virtual ~TranscoderInputSink() = default;
    virtual bool inputPacket(int input, int stream, AVPacket* packet) = 0;
    virtual bool inputFrame(int input, int stream, AVFrame* frame) = 0;
};
