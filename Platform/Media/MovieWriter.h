#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/CaptureError.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

// Encodes camera frames into a movie file. The platform layer links no codec: the application
// installs the factory (CaptureMovieFileOutput::setMovieWriterFactory) at start, as tests do.
class MovieWriter {
public:
    virtual ~MovieWriter() = default;
    // `seconds` from the start of the movie, increasing.
    [[nodiscard]] virtual bool appendFrame(const Image& frame, double seconds) = 0;
    // Completes the file; false, with `error` filled, when it could not be written.
    [[nodiscard]] virtual bool finish(CaptureError* error) = 0;
};

// A writer for a new file at `path` of frames `size` pixels at about `framesPerSecond`; empty,
// with `error` filled, when the file cannot be made.
using MovieWriterFactory = std::function<std::unique_ptr<MovieWriter>(
    const std::filesystem::path& path, Size size, int framesPerSecond, CaptureError* error)>;

}
