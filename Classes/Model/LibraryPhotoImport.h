#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <optional>

// A picture from outside the camera (the photo album, the web) made a photo of the library.
class LibraryPhotoImport {
public:
    // A new photo with its three files written here rather than left to the screen it opens in,
    // so that a photo whose editing is cancelled is still a whole medium; nothing is left in the
    // library when a file could not be written.
    static std::optional<std::int64_t> addPhotoWithFiles(const platform::Image& picture);
};
