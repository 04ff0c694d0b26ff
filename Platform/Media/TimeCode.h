#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// A time drawn into a picture as a strip of black and white blocks across its middle, read back
// from the picture after scaling and lossy compression, so that a test can tell from a decoded
// movie frame when the camera took it. The time is in milliseconds of Clock time, kept to 24 bits
// (it wraps about every four and a half hours; compare times by their difference modulo `range`).
class TimeCode {
public:
    static constexpr std::uint32_t range = 1u << 24;

    // `time` in milliseconds, modulo `range`.
    static std::uint32_t millisecondsAt(Clock::TimePoint time);

    // Draws `milliseconds` (modulo `range`) across the whole width of a four-byte-a-pixel buffer.
    static void draw(PixelBuffer& pixels, std::uint32_t milliseconds);

    // The time in a picture whose strip spans its whole width: `bytesPerPixel` bytes a pixel (the
    // first three, or fewer, are averaged), rows `bytesPerRow` apart. Empty when no row reads as a
    // valid code.
    static std::optional<std::uint32_t> read(
        const std::uint8_t* pixels, int width, int height, std::size_t bytesPerRow, int bytesPerPixel);
};

}
