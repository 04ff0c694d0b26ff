#pragma once

#include "Platform/Media/AudioStreamFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One buffer of recorded sound, handed back and forth between the queue and its owner.
struct AudioQueueBuffer {
    std::vector<std::uint8_t> data;
    // Bytes of `data` that hold sound.
    std::uint32_t byteSize = 0;
};

// Average and peak of one channel over the latest sound, 0 to 1 of full scale.
struct AudioLevel {
    float averagePower = 0;
    float peakPower = 0;
};

// The handset's audio input queue in our own words: sound from the Microphone stand-in, taken at
// its sample rate as the clock moves (see Clock), filled into the buffers the owner enqueues, and
// handed back full to the input callback on the queue's own thread. Without an enqueued buffer,
// sound is lost, as on the device.
//
// The running state changes on start and stop only (a pause keeps the queue running); the
// listener hears each change on the queue's thread, and a stop hands back the sound gathered so
// far before it. A pause, and a flush, hand back the buffer being filled.
class AudioInputQueue {
public:
    using InputCallback = std::function<void(
        AudioInputQueue& queue, std::shared_ptr<AudioQueueBuffer> buffer, std::uint32_t packetCount)>;
    using RunningListener = std::function<void(AudioInputQueue& queue)>;

    // Null for a format the microphone cannot give (only signed 16-bit linear PCM), and while the
    // person denies the microphone, or when the system gives no thread for the queue.
    static std::unique_ptr<AudioInputQueue> create(const AudioStreamFormat& format, InputCallback callback);
    // Stops the thread; a callback under way finishes first, and none follows. On the queue's own
    // thread (from a callback) it lets the thread end by itself instead of waiting for it.
    ~AudioInputQueue();
    AudioInputQueue(const AudioInputQueue&) = delete;
    AudioInputQueue& operator=(const AudioInputQueue&) = delete;

    AudioStreamFormat streamFormat() const;
    void setRunningListener(RunningListener listener);

    std::shared_ptr<AudioQueueBuffer> allocateBuffer(std::uint32_t capacity) const;
    void enqueueBuffer(std::shared_ptr<AudioQueueBuffer> buffer);

    void start();
    void pause();
    void flush();
    void stop();
    bool isRunning() const;

    void setLevelMetering(bool enabled);
    std::vector<AudioLevel> levels() const;
    // The codec's setup bytes; linear PCM has none.
    std::vector<std::uint8_t> magicCookie() const { return {}; }

private:
    class Worker;
    explicit AudioInputQueue(std::shared_ptr<Worker> worker);

    std::shared_ptr<Worker> worker_;
};

}
