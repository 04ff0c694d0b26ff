// Records the launched application's live camera screen with the program's own recorder at
// QualityKey 0 (25 frames a second on a device that records video) and prints what a recording
// costs and gives:
//   VideoRecorderTool SCALE [SECONDS]
// First, for five seconds, a worker grabs and converts as the producer does, timing apart the
// grab (most of which is the wait for the next display refresh, as the handset's grab waits) and
// the conversion, against the 40 ms a frame has at 25 frames a second; the main thread's composing
// is timed on its own. Then it records SECONDS (20 by default) and reads the movie back with
// ffmpeg: its duration against the wall time, and how many frames show a new picture (a frame
// whose framemd5 hash equals the one before repeats a picture the screen had not changed since
// the last grab), as new pictures a second and in every 25 frames; then the time from the stop to
// "VideoSavingCompleted".

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingFormat.h"
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/ScreenGrab.h"
#include "Support/LaunchedApplication.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer {};
    while (const auto read = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    pclose(pipe);
    return output;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void measureGrabAndConversion(double scale)
{
    const auto format = RecordingFormat::forSettings(0, 1, true, false);
    const auto geometry = format.geometry(0, scale > 1.0);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(geometry.frameSize()));
    std::vector<double> grabs;
    std::vector<double> conversions;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            const auto start = Clock::now();
            const auto pixels = platform::ScreenGrab::grabNext();
            if (!pixels)
                continue;
            const auto grabbed = Clock::now();
            convertQueuedFrame(geometry, ScreenGrab(pixels, &pixels->bgra), frame.data());
            conversions.push_back(millisecondsSince(grabbed));
            grabs.push_back(std::chrono::duration<double, std::milli>(grabbed - start).count());
        }
        done = true;
    });
    platform::RunLoop::main().runUntil([&] { return done.load(); }, 30);
    worker.join();
    std::vector<double> composing;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        (void)platform::Compositor::renderKeyWindow();
        composing.push_back(millisecondsSince(start));
    }
    const double grabsPerSecond = static_cast<double>(grabs.size()) / 5.0;
    std::printf("grab, timed apart: the wait for the next display refresh, composing included: mean %.1f ms, "
                "%.1f grabs a second\n",
        mean(grabs), grabsPerSecond);
    std::printf("conversion per frame: mean %.2f ms, 95th percentile %.2f ms (budget 40 ms a frame)\n",
        mean(conversions), percentile(conversions, 0.95));
    std::printf("composing on the main thread: mean %.2f ms, 95th percentile %.2f ms a composition\n", mean(composing),
        percentile(composing, 0.95));
}

void measureRecording(double seconds)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setIntegerForKey(0, VKSettingsKeys::QualityKey);
    defaults.setBoolForKey(false, VKSettingsKeys::ToggleAudioCaptureKey);
    defaults.setBoolForKey(false, VKSettingsKeys::TimeLapseVideoEnabledKey);
    platform::Device::current().setVideoCaptureAvailable(true);
    std::atomic<bool> saved = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "VideoSavingCompleted", nullptr, [&](const platform::Notification&) { saved = true; });
    auto recorder = std::make_shared<VKVideoRecorderController>();
    auto video = VKDataSource::sharedDataSource()->createAndAddVideoWithDuration(0);
    const auto start = Clock::now();
    recorder->startRecordingWithVKVideo(video);
    platform::RunLoop::main().runFor(seconds);
    const double wall = millisecondsSince(start) / 1000.0;
    const auto stopAt = Clock::now();
    recorder->stopRecording();
    platform::RunLoop::main().runUntil([&] { return saved.load(); }, 120);
    const double stopToSaved = millisecondsSince(stopAt);

    const auto movie = video->getAbsouluteMediaPath().string();
    const auto hashes = commandOutput(
        "/usr/bin/ffmpeg -v error -i '" + movie + "' -map 0:v:0 -f framemd5 - 2>/dev/null");
    std::istringstream lines(hashes);
    std::string previous;
    int frames = 0;
    int repeats = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string hash = line.substr(line.rfind(',') + 1);
        repeats += hash == previous;
        previous = hash;
        ++frames;
    }
    const double length = video->getDuration();
    const int fresh = frames - repeats;
    std::printf("recording: %.2f s wall time, movie %.3f s, %d frames of which %d show a new picture\n", wall, length,
        frames, fresh);
    std::printf("new pictures: %.1f a second of the movie, %.1f in every 25 frames\n",
        length > 0 ? fresh / length : 0.0, frames ? 25.0 * fresh / frames : 0.0);
    std::printf("stop to VideoSavingCompleted: %.0f ms\n", stopToSaved);
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: VideoRecorderTool SCALE [SECONDS]\n");
        return 2;
    }
    const double scale = std::atof(argv[1]);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    pelmo::bench::LaunchedApplication camera(scale);
    platform::RunLoop::main().runFor(0.5);
    std::printf("scale %.0f, QualityKey 0, video-capable\n", scale);
    measureGrabAndConversion(scale);
    measureRecording(seconds);
    return 0;
}
