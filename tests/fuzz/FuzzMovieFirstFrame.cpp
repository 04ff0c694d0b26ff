// Movies from outside through the first-frame run, as an import or a re-adopted folder makes
// it: the run either fails or writes one PNG, within the outside limits.
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("pelmo-fuzz-movie-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto movie = folder / "input.mov";
    const auto png = folder / "FirstFramePNG.png";
    std::filesystem::remove(png);
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const int status = runTranscoder(transcoderFirstFrameArguments(movie.string(), png.string()));
    if (status == 0 && !std::filesystem::exists(png))
        std::abort();
    return 0;
}
