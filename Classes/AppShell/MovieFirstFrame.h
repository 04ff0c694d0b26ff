#pragma once

#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <optional>

// A movie's first frame, decoded by the in-process transcoder (at 639 x 480, as the recorder
// takes it for a video's medium image); nothing when the file is not a readable movie.
std::optional<platform::Image> movieFirstFrame(const std::filesystem::path& movie);
