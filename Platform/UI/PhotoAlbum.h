#pragma once

#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The handset's photo album, standing in as the folder "PhotoAlbum" of the home, where a person
// can look at what the application exported and put files to import. Pictures are JPEG files,
// movies QuickTime files; names count up ("IMG_0001.jpg", "VID_0002.mov") so that the album
// lists in the order things arrived. Main thread.
class PhotoAlbum {
public:
    enum class Kind { Picture, Movie };
    struct Item {
        std::filesystem::path path;
        Kind kind;
    };
    // Told on the caller's run loop once the write has ended: empty when it went well, otherwise
    // why it failed.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    static std::filesystem::path folder();

    // Writes the picture as a JPEG file of the album.
    static void writeImageToSavedPhotosAlbum(const Image& image, Completion completion);
    // Copies the movie file into the album.
    static void saveVideoAtPathToSavedPhotosAlbum(const std::filesystem::path& movie, Completion completion);

    // Copies a picture or movie file into the album (as a person adds one by hand); its place in
    // the album, or none when the file is neither or could not be copied.
    static std::optional<std::filesystem::path> addFile(const std::filesystem::path& file);
    // Everything in the album, oldest first.
    static std::vector<Item> items();
    // By the file's name: ".jpg", ".jpeg" and ".png" are pictures, ".mov", ".mp4" and ".m4v" movies.
    static std::optional<Kind> kindOfFile(const std::filesystem::path& file);

private:
    static std::filesystem::path nextPath(Kind kind, const std::string& extension);
    static void finish(Completion completion, std::optional<std::string> error);
};

}
