#pragma once

#include "Classes/VideoRecorder/FFmpeg/FrameBuffer.h"
#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct AVBufferPool;

// The ring of 500 frames where the recorder's producer thread meets the transcoder that encodes
// them. Four threads touch it: the producer publishes frames, the reader (the transcoder's input)
// takes them, the main thread finishes the recording or withdraws the last frames, and a
// recorder's session start resets it.
//
// Every slot owns what it holds, a converted frame or a screen grab the reader converts; taking a
// frame moves it out. The indexes and the done flag are atomics (release on write, acquire on
// read); a short lock makes each move of a frame together with its index step one step, so that a
// withdrawal can never interleave with a publish or take a frame the reader is taking. A full ring
// makes the producer wait rather than overwrite. Waiting threads block on a change counter.
class FrameQueue {
public:
    static constexpr int slotCount = 500;

    struct Settings {
        FrameGeometry geometry;
        bool readerMayConvert = false;
        bool keepsLag = false;
        int lagThreshold = 2;
    };

    struct Packet {
        FrameBuffer frame;
        // Byte position in the raw stream: frames before it, repeats included, times the frame size.
        std::int64_t position = 0;
    };

    enum class ReadResult { Frame, EndOfStream, Stopped };

    // The process-wide ring the recorder and the transcoder's recorder input share; each test
    // starts with a new one. A reader that may outlive the caller's scope (a transcoder run)
    // holds sharedQueue().
    static FrameQueue& shared();
    static std::shared_ptr<FrameQueue> sharedQueue();

    FrameQueue();
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Session start, before the producer and the reader run: empties the ring and clears the done flag.
    void reset(const Settings& settings);

    // Where a recording's frames are converted: never on the producer on a double-scale screen;
    // otherwise always when the reader may not convert, else only on a device that records video.
    static bool conversionByProducer(bool doubleScaleScreen, bool readerMayConvert, bool deviceRecordsVideo);
    void setIsConvertedByProducer(bool converted);
    bool isConvertedByProducer() const { return isConvertedByProducer_.load(std::memory_order_acquire); }

    // Producer side. A buffer of one frame's size, for the producer to convert into.
    FrameBuffer makeBuffer();
    // Appends a frame with the number of extra frame intervals that follow it. Waits while the
    // ring is full; returns false, dropping the frame, once the recording is done.
    bool publish(FrameBuffer frame, int repeatCount);
    bool publish(ScreenGrab grab, int repeatCount);
    // Blocks until fewer than `count` frames are pending or the recording is done: a producer that
    // runs ahead of the reader waits here instead of polling.
    void waitUntilPendingBelow(int count);

    // Main thread. Steps the write index back over up to lagThreshold of the newest frames (only
    // when keepsLag is set, and never past the pending ones) and drops them; returns how many.
    // The recording's first frame stays: a recording whose reader has not taken a frame yet keeps
    // its oldest one, or a short recording on a busy machine would be saved with no picture.
    int withdraw();
    void finish();

    // Reader side. Waits for a frame (with keepsLag, until more than lagThreshold are pending),
    // converts a grab, and hands the frame out with its stream position. Returns EndOfStream once
    // the recording is done and nothing is pending, Stopped when `shouldStop` answers true.
    ReadResult read(Packet& packet, const std::function<bool()>& shouldStop = {});
    // Each transcoder run starts its stream at byte 0.
    void resetStreamPosition() { streamPosition_ = 0; }
    // Wakes a waiting reader so that it asks its `shouldStop` again.
    void wakeReader();

    int readIndex() const { return readIndex_.load(std::memory_order_acquire); }
    int writeIndex() const { return writeIndex_.load(std::memory_order_acquire); }
    int pendingCount() const;
    bool isDone() const { return isDone_.load(std::memory_order_acquire); }
    FrameGeometry geometry() const;

private:
    struct Slot {
        FrameBuffer frame;
        ScreenGrab grab;
        int repeatCount = 0;
    };

    bool publishSlot(Slot slot);
    static int pending(int readIndex, int writeIndex);
    void announceChange();

    std::array<Slot, slotCount> slots_;
    mutable std::mutex lock_;
    std::atomic<int> readIndex_ = 0;
    std::atomic<int> writeIndex_ = 0;
    std::atomic<bool> isDone_ = false;
    std::atomic<bool> isConvertedByProducer_ = false;
    std::atomic<std::uint32_t> changes_ = 0;
    Settings settings_;
    // The reader has taken a frame since the session started; under the lock.
    bool anyFrameRead_ = false;
    AVBufferPool* pool_ = nullptr;
    int poolFrameSize_ = 0;
    // Belongs to the one transcoder run that reads the ring.
    std::int64_t streamPosition_ = 0;
};
