#pragma once

#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <optional>

// What the recorder reads back from a movie file: its first frame and its length. The first
// frame goes through the transcoder into Documents/"FirstFramePNG.png", which stays there until
// the next extraction replaces it. Main thread, never while a recording encodes.
class MovieFileProbe {
public:
    // The first frame at 639 x 480, turned as a movie taken in device orientation `orientation`
    // needs (1 a quarter clockwise, 2 a quarter counter-clockwise, 4 a half turn); empty when the
    // movie has no readable frame.
    static std::optional<platform::Image> firstFrame(const std::filesystem::path& moviePath, int orientation);
    // Seconds of the first video stream; -1.0 when the file is missing, unreadable or has none.
    static double duration(const std::filesystem::path& moviePath);

    static std::filesystem::path firstFramePNGPath();
};
