#pragma once

#include <cstdint>

namespace platform {

// How recorded sound is laid out: the fields of the handset's audio stream description.
struct AudioStreamFormat {
    // Format identifier of linear PCM ('lpcm').
    static constexpr std::uint32_t kLinearPCM = 0x6c70636d;
    static constexpr std::uint32_t kFlagIsFloat = 1u << 0;
    static constexpr std::uint32_t kFlagIsBigEndian = 1u << 1;
    static constexpr std::uint32_t kFlagIsSignedInteger = 1u << 2;
    static constexpr std::uint32_t kFlagIsPacked = 1u << 3;

    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    // Native-endian signed 16-bit samples, one packet per frame: what the microphone delivers.
    bool isSigned16BitLinearPCM() const
    {
        return formatID == kLinearPCM && (formatFlags & kFlagIsSignedInteger) && !(formatFlags & kFlagIsFloat)
            && !(formatFlags & kFlagIsBigEndian) && bitsPerChannel == 16 && framesPerPacket == 1
            && channelsPerFrame >= 1 && bytesPerFrame == 2 * channelsPerFrame && bytesPerPacket == bytesPerFrame
            && sampleRate > 0;
    }
};

}
