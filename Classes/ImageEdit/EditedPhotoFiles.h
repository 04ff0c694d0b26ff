#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <optional>
#include <vector>

class VKPhoto;

// Writes an edited photo's three files as one change: when one of them cannot be written, the
// ones already written are put back, so the library never holds a photo whose files disagree.
// The full-size file goes last, because writing it marks the photo saved.
class EditedPhotoFiles {
public:
    explicit EditedPhotoFiles(VKPhoto& photo);

    [[nodiscard]] bool write(
        const platform::Image& full, const platform::Image& medium, const platform::Image& thumbnail);

private:
    struct Kept {
        std::filesystem::path path;
        std::optional<platform::Data> bytes;
    };

    void keep(const std::filesystem::path& path);
    void putBack();

    VKPhoto& photo_;
    std::vector<Kept> kept_;
};
