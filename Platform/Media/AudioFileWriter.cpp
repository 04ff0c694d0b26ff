/*
 * Writes signed 16-bit PCM into a CAF file through libsndfile. Each packet is written as one frame
 * of shorts. The writer remembers the frame it will write next and seeks only when a write starts
 * elsewhere. close may run more than once, and the destructor calls it.
 */
#include "Platform/Media/AudioFileWriter.h"

#include <cstdio>

#include <sndfile.h>

namespace platform {

std::unique_ptr<AudioFileWriter> AudioFileWriter::createCAF(
    const std::filesystem::path& path, const AudioStreamFormat& format)
{
    if (!format.isSigned16BitLinearPCM())
        return nullptr;
    SF_INFO info {};
    info.samplerate = static_cast<int>(format.sampleRate);
    info.channels = static_cast<int>(format.channelsPerFrame);
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return nullptr;
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(file, format));
}

AudioFileWriter::AudioFileWriter(SNDFILE* file, const AudioStreamFormat& format)
    : file_(file)
    , format_(format)
{
}

AudioFileWriter::~AudioFileWriter()
{
    (void)close();
}

bool AudioFileWriter::writePackets(
    std::int64_t startingPacket, const void* bytes, std::uint32_t byteCount, std::uint32_t packetCount)
{
    // Refuses bytes too few for packetCount packets. For example, 100 stereo packets of 4 bytes
    // need 400 bytes.
    if (!file_ || startingPacket < 0 || static_cast<std::uint64_t>(packetCount) * format_.bytesPerPacket > byteCount)
        return false;
    if (startingPacket != position_) {
        // Seeks only when the write does not continue from the last one.
        if (sf_seek(file_, startingPacket, SEEK_SET | SFM_WRITE) < 0)
            return false;
        position_ = startingPacket;
    }
    const sf_count_t written = sf_writef_short(file_, static_cast<const short*>(bytes), packetCount);
    // Advanced by what was actually written, even after a short write, so the next call knows the
    // file position.
    position_ += written;
    return written == packetCount;
}

bool AudioFileWriter::setMagicCookie(const std::vector<std::uint8_t>& cookie)
{
    return cookie.empty();
}

bool AudioFileWriter::close()
{
    if (!file_)
        return true;
    const bool closed = sf_close(file_) == 0;
    // Cleared even when closing fails, so the destructor does not close it again.
    file_ = nullptr;
    return closed;
}

}
