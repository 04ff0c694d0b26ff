#pragma once

#include "Platform/Media/AudioStreamFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace platform {

// A CAF file of linear PCM being written, the handset's audio file writer in our words. Samples
// are stored little-endian, as the recorder's sound track always was.
class AudioFileWriter {
public:
    // Creates the file, erasing one already there; null when the format is not signed 16-bit
    // linear PCM or the file cannot be made.
    static std::unique_ptr<AudioFileWriter> createCAF(
        const std::filesystem::path& path, const AudioStreamFormat& format);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Writes `packetCount` packets from `bytes` starting at packet `startingPacket`.
    [[nodiscard]] bool writePackets(
        std::int64_t startingPacket, const void* bytes, std::uint32_t byteCount, std::uint32_t packetCount);
    // Linear PCM has no codec cookie; only an empty one fits.
    [[nodiscard]] bool setMagicCookie(const std::vector<std::uint8_t>& cookie);
    // Finishes the header; false when the file could not be completed.
    [[nodiscard]] bool close();
    bool isOpen() const { return file_ != nullptr; }

private:
    AudioFileWriter(SNDFILE* file, const AudioStreamFormat& format);

    SNDFILE* file_;
    AudioStreamFormat format_;
    std::int64_t position_ = 0;
};

}
