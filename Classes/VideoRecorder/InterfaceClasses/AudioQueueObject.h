#pragma once

#include "Platform/Media/AudioFileWriter.h"
#include "Platform/Media/AudioInputQueue.h"
#include "Platform/Media/AudioStreamFormat.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class AudioRecorderDelegate;

// What every audio-queue object keeps: the queue, the file it writes, the format, the packet
// counter and the level meters.
class AudioQueueObject {
public:
    virtual ~AudioQueueObject();

    // False when the queue is missing or does not run.
    bool isRunning() const;
    // Zeroed meters for each channel, and metering on.
    void enableLevelMetering();
    void incrementStartingPacketNumberBy(std::uint32_t packets) { startingPacketNumber_ += packets; }

    platform::AudioInputQueue* queueObject() const { return queueObject_.get(); }
    platform::AudioFileWriter* audioFileID() const { return audioFileID_.get(); }
    const std::filesystem::path& audioFileURL() const { return audioFileURL_; }
    void setAudioFileURL(const std::filesystem::path& url) { audioFileURL_ = url; }
    const platform::AudioStreamFormat& audioFormat() const { return audioFormat_; }
    // The meters as the queue reads them now.
    const std::vector<platform::AudioLevel>& audioLevels();
    std::int64_t startingPacketNumber() const { return startingPacketNumber_; }
    void setStartingPacketNumber(std::int64_t number) { startingPacketNumber_ = number; }
    std::weak_ptr<AudioRecorderDelegate> notificationDelegate() const { return notificationDelegate_; }
    void setNotificationDelegate(std::weak_ptr<AudioRecorderDelegate> delegate)
    {
        notificationDelegate_ = std::move(delegate);
    }

protected:
    std::unique_ptr<platform::AudioInputQueue> queueObject_;
    std::unique_ptr<platform::AudioFileWriter> audioFileID_;
    std::filesystem::path audioFileURL_;
    platform::AudioStreamFormat audioFormat_;
    std::vector<platform::AudioLevel> audioLevels_;
    // Moved on by the queue's thread as buffers are written, and read by the owner's meanwhile.
    std::atomic<std::int64_t> startingPacketNumber_ = 0;
    std::weak_ptr<AudioRecorderDelegate> notificationDelegate_;
};
