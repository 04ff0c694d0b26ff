// The recorder's frame converters against swscale turning the same BGRA screen grabs into YUV
// 4:2:0, at the recorder's sizes: 320 x 400 points copied, and reduced to 160 x 200.
#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Grab size in pixels. The rotated cases swap these two.
constexpr int grabWidth = 320;
constexpr int grabHeight = 400;

// A screen-like grab: smooth gradients with some detail, not noise.
std::vector<std::uint8_t> screenGrab()
{
    // BGRA with 4 bytes per pixel. Byte 0 ramps across, byte 1 ramps down, and byte 2 is an 8 x 8
    // checkerboard of 20 and 220.
    std::vector<std::uint8_t> grab(4 * grabWidth * grabHeight);
    for (int y = 0; y < grabHeight; ++y)
        for (int x = 0; x < grabWidth; ++x) {
            std::uint8_t* p = &grab[4 * (y * grabWidth + x)];
            p[0] = static_cast<std::uint8_t>(x * 255 / grabWidth);
            p[1] = static_cast<std::uint8_t>(y * 255 / grabHeight);
            p[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 200 + 20);
            p[3] = 255;
        }
    return grab;
}

// One contiguous 4:2:0 buffer: a full-size Y plane followed by U and V planes at a quarter size
// each. For 320 x 400, Y takes 128000 bytes, U starts at 128000, V at 160000, and the total is
// 192000.
struct Frame {
    explicit Frame(int width, int height)
        : bytes(width * height * 3 / 2)
        , planes { bytes.data(), bytes.data() + width * height, bytes.data() + width * height * 5 / 4 }
    {
    }
    std::vector<std::uint8_t> bytes;
    YuvPlanes planes;
};

void convertPelmo(benchmark::State& state, bool rotated, bool reduce, int filter)
{
    const auto grab = screenGrab();
    // Rotated conversion reads the grab as a 400 x 320 region.
    const int regionWidth = rotated ? grabHeight : grabWidth;
    const int regionHeight = rotated ? grabWidth : grabHeight;
    // Reduce halves both sides, for example 320 x 400 to 160 x 200.
    const int width = reduce ? regionWidth / 2 : regionWidth;
    const int height = reduce ? regionHeight / 2 : regionHeight;
    Frame frame(width, height);
    // Both converters share one signature, so the same call serves either case.
    const auto convert = rotated ? convertFrameRotated : convertFrameUpright;
    for (auto _ : state) {
        convert(grab.data(), regionWidth, regionHeight, frame.planes, width, height, filter, false);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
}

// Only upright conversions are measured, since the context always maps the 320 x 400 grab without
// rotation.
void convertSwscale(benchmark::State& state, bool reduce, int flags)
{
    const auto grab = screenGrab();
    const int width = reduce ? grabWidth / 2 : grabWidth;
    const int height = reduce ? grabHeight / 2 : grabHeight;
    Frame frame(width, height);
    // The scaler context is built once outside the loop, so only the conversion itself is timed.
    SwsContext* context = sws_getContext(
        grabWidth, grabHeight, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
    const std::uint8_t* source[] = { grab.data() };
    const int sourceStride[] = { 4 * grabWidth };
    std::uint8_t* destination[] = { frame.planes.y, frame.planes.u, frame.planes.v };
    // The chroma planes are half the luma width, matching the quarter-size planes in Frame.
    const int destinationStride[] = { width, width / 2, width / 2 };
    for (auto _ : state) {
        // The whole source height is passed as one slice starting at row 0.
        sws_scale(context, source, sourceStride, 0, grabHeight, destination, destinationStride);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    sws_freeContext(context);
}

} // namespace

BENCHMARK_CAPTURE(convertPelmo, UprightCopy, false, false, 0);
BENCHMARK_CAPTURE(convertPelmo, UprightCopySepia, false, false, 2);
BENCHMARK_CAPTURE(convertPelmo, RotatedCopy, true, false, 0);
BENCHMARK_CAPTURE(convertPelmo, UprightReduce, false, true, 0);
BENCHMARK_CAPTURE(convertSwscale, CopyPoint, false, SWS_POINT);
BENCHMARK_CAPTURE(convertSwscale, CopyBilinear, false, SWS_BILINEAR);
BENCHMARK_CAPTURE(convertSwscale, ReducePoint, true, SWS_POINT);
BENCHMARK_CAPTURE(convertSwscale, ReduceBilinear, true, SWS_BILINEAR);

BENCHMARK_MAIN();
