/*
 * Gets a movie's first frame by having the transcoder write it as a PNG in the temporary folder,
 * loading that picture and deleting the file; a failed run or unreadable picture gives nothing.
 */
#include "Classes/AppShell/MovieFirstFrame.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"

#include <atomic>
#include <string>
#include <unistd.h>

std::optional<platform::Image> movieFirstFrame(const std::filesystem::path& movie)
{
    // Atomic, so calls from several threads still take distinct numbers.
    static std::atomic<unsigned> counter = 0;
    // A name of this process's own, so that two calls never share the picture file.
    auto picture = platform::Paths::temporaryDirectory()
        / ("first-frame-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".png");
    std::optional<platform::Image> frame;
    if (runTranscoder(transcoderFirstFrameArguments(movie.string(), picture.string())) == 0)
        frame = platform::Image::fromFile(picture);
    platform::FileManager::removeItem(picture);
    return frame;
}
