#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class VKDatabaseInterface;

// Brings the media folders and the rows together when the library opens. A numbered folder
// without a row is what a save cut short before its row, a run whose database was busy, a
// restored older backup or a lost database leaves behind: the folder gets its row back when its
// full-size file can be read, with a medium image and a thumbnail made again where they are
// missing. Only a folder whose full-size file cannot be read is removed. Folders that have a row
// are not read at all, so a large library opens as fast as its ids can be listed.
class MediaFolderReconciler {
public:
    using MediaID = std::int64_t;
    // A movie's first frame, or nothing when the file is not a readable movie.
    using FirstFrameReader = std::function<std::optional<platform::Image>(const std::filesystem::path& movie)>;

    // Movies are decoded above this layer: the application installs the reader at launch.
    // Without one, a movie counts as readable when it is a non-empty file, and a missing medium
    // image of a video cannot be made again.
    static void setFirstFrameReader(FirstFrameReader reader);

    explicit MediaFolderReconciler(VKDatabaseInterface& database);

    // Adopts or removes every media folder whose id is not among `listed`; answers the ids that got
    // a row. A folder whose row could not be written stays for the next opening.
    std::vector<MediaID> reconcile(const std::vector<MediaID>& listed);

private:
    struct Adopted;

    // The medium's size when its folder holds a readable full-size file (its medium image and
    // thumbnail made where missing); nothing when the folder is to go.
    std::optional<platform::Size> adopt(MediaID mediaId, bool video);

    VKDatabaseInterface& database_;
};
