#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"

#include <filesystem>

namespace pelmo::bench {

// Shares every numbered media folder under a Documents folder, read once, for the sharing
// benchmarks and for trying the servers by hand on a folder of files.
class FolderSharedMedia : public VKSharedMedia {
public:
    explicit FolderSharedMedia(const std::filesystem::path& documents);

    std::vector<long> sharedMediaIDs(Kind kind) const override;
    bool isShared(long mediaID, Kind kind) const override;
    Shape mediaSize(long) const override { return { 480, 640 }; }
    double mediaDuration(long) const override { return 61; }

private:
    std::vector<long> photos_;
    std::vector<long> videos_;
};

}
