#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmo::test {

// A mono 16-bit WAV file of `count` samples whose values follow a sawtooth, written by Python's
// own wave module; `rampSample(i)` is sample i.
void writeRampWav(const std::filesystem::path& path, int count, int sampleRate = 16000);
std::int16_t rampSample(int index);

// What a CAF file holds, read by a small parser in Python that knows nothing of the code under test.
struct CafContents {
    double sampleRate = 0;
    std::string formatID;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t channels = 0;
    std::uint32_t bitsPerChannel = 0;
    std::size_t dataBytes = 0;
    std::vector<std::int16_t> samples;
};
std::optional<CafContents> readCaf(const std::filesystem::path& path);

}
