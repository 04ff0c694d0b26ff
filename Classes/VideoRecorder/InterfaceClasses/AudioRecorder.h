#pragma once

#include "Classes/VideoRecorder/InterfaceClasses/AudioQueueObject.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

// Records the microphone into a CAF file of 16-bit linear PCM at 16 kHz, one channel: the video
// recorder's sound track ("sound.wav" in the recordings folder, whatever its name says).
//
// Buffers come back on the audio queue's own thread and go straight into the file. The owner marks
// the recorder as stopping before it stops the queue; the queue's next change of running state
// then closes the file and tells the delegate, on that thread. Starting, pausing and resuming
// never tell it.
class AudioRecorder final : public AudioQueueObject {
public:
    static constexpr std::uint32_t bufferCount = 3;
    static constexpr std::uint32_t bufferBytes = 65536;

    // The recording format: 16000 Hz linear PCM, signed and packed, one 2-byte frame a packet, one
    // channel. For another format only the rate, the format and one channel are set.
    static platform::AudioStreamFormat setupAudioFormat(std::uint32_t formatID);

    // Null when no input queue can be made.
    static std::unique_ptr<AudioRecorder> createWithURL(const std::filesystem::path& url);
    ~AudioRecorder() override;

    // Creates the file (a first time only) and starts the queue. A file left at the path by an
    // earlier recording is removed first, so when the new one cannot be made nothing is there;
    // answers false then. The queue runs either way, so that the stop is reported as usual; the
    // delegate merges only when `hasRecordedFile`.
    [[nodiscard]] bool record();
    void pause();
    void resume();
    void stop();
    void setStopping(bool stopping) { stopping_ = stopping; }
    bool stopping() const { return stopping_; }
    // Whether this recorder created its file: the only sound that may be merged.
    bool hasRecordedFile() const { return fileCreated_; }

    static void copyEncoderMagicCookieToFileFromQueue(
        platform::AudioFileWriter& file, platform::AudioInputQueue& queue);

private:
    explicit AudioRecorder(const std::filesystem::path& url);
    bool setupRecording();
    void inputBuffer(platform::AudioInputQueue& queue, std::shared_ptr<platform::AudioQueueBuffer> buffer,
        std::uint32_t packetCount);
    void runningChanged(platform::AudioInputQueue& queue);

    // Guards the file and the packet counter between the queue's thread and the owner's.
    std::mutex fileLock_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> fileCreated_ = false;
};
