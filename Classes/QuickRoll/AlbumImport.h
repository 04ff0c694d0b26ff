#pragma once

#include "Platform/Media/MediaInfo.h"

namespace platform {
class Image;
}

#include <cstdint>
#include <filesystem>
#include <optional>

// What the image picker hands over from the photo album, made into a medium of the library: a
// picture becomes a photo with its full-size, medium and thumbnail files; a movie becomes a
// video whose medium image and thumbnail are its first frame, with its duration. When the pick
// holds neither, or its files cannot be written, or the movie has no readable first frame or
// duration, nothing is left behind: no row, no folder. Main thread.
class AlbumImport {
public:
    struct Imported {
        std::int64_t mediaId;
        bool isVideo;
    };

    static std::optional<Imported> importPickedMedia(const platform::MediaInfo& info);

private:
    static std::optional<Imported> importPicture(const platform::Image& picture);
    static std::optional<Imported> importMovie(const std::filesystem::path& movie);
};
