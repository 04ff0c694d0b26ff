// Encodes raw YUV 4:2:0 frames into a QuickTime movie the way the recorder does -- frames pushed
// into the frame ring by a producer thread and encoded by the in-process transcoder with the
// recorder's argument vector -- so that a script can time it beside the ffmpeg command line. The
// producer stays a few frames ahead of the encoder, as the screen grabber of a live recording
// does, instead of filling the whole ring at disk speed. Prints the CPU time of the thread that
// runs the transcoder (taking frames from the ring, encoding, muxing), which is what the recorder
// pays to encode; the producer's reading of the file stands in for the screen grabber:
//   VideoEncodeTool FRAMES.yuv WIDTH HEIGHT RATE OUTPUT.mov
//   VideoEncodeTool --make-frames FRAMES.yuv WIDTH HEIGHT COUNT
#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"
#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int framesAhead = 4;

double threadCPUMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Screen-like frames: a gradient with a checker that moves a little from frame to frame, turned
// into YUV by the recorder's own converter.
int makeFrames(const char* path, int width, int height, int count)
{
    std::ofstream file(path, std::ios::binary);
    std::vector<std::uint8_t> grab(4 * width * height);
    std::vector<std::uint8_t> frame(width * height * 3 / 2);
    for (int n = 0; n < count; ++n) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &grab[4 * (y * width + x)];
                p[0] = static_cast<std::uint8_t>((x + n) * 255 / width);
                p[1] = static_cast<std::uint8_t>(y * 255 / height);
                p[2] = static_cast<std::uint8_t>((((x + 2 * n) / 16 + y / 16) % 2) * 180 + 40);
                p[3] = 255;
            }
        convertQueuedFrame({ width, height, width, height, 0, false, false },
            std::make_shared<const std::vector<std::uint8_t>>(grab), frame.data());
        file.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    return file ? 0 : 1;
}

int encode(const char* framesPath, int width, int height, int rate, const char* moviePath)
{
    FrameQueue& queue = FrameQueue::shared();
    queue.reset({ { width, height, width, height, 0, false, false }, false, false, 2 });
    std::thread producer([&] {
        std::ifstream frames(framesPath, std::ios::binary);
        for (;;) {
            queue.waitUntilPendingBelow(framesAhead);
            FrameBuffer frame = queue.makeBuffer();
            if (!frames.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size())))
                break;
            if (!queue.publish(std::move(frame), 0))
                break;
        }
        queue.finish();
    });
    const auto input = std::filesystem::path(moviePath).parent_path() / "img.rgb";
    std::ofstream(input).put('\0');
    const double start = threadCPUMilliseconds();
    const int status = runTranscoder(transcoderEncodeArguments(width, height, rate, input.string(), moviePath));
    const double spent = threadCPUMilliseconds() - start;
    // A transcoder that stopped early leaves the producer nobody to wait for.
    queue.finish();
    producer.join();
    if (status != 0) {
        std::fprintf(stderr, "%s\n", transcoderLastError().c_str());
        return status;
    }
    std::printf("transcoder thread: %.1f ms CPU\n", spent);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--make-frames")
        return makeFrames(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc != 6) {
        std::fputs("usage: VideoEncodeTool FRAMES.yuv WIDTH HEIGHT RATE OUTPUT.mov\n"
                   "       VideoEncodeTool --make-frames FRAMES.yuv WIDTH HEIGHT COUNT\n",
            stderr);
        return 2;
    }
    return encode(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
}
