/*
 * Scans the Photos and Videos folders under a documents folder once, at construction, keeping the
 * IDs that mediaIDFromText reads from entry names; both queries then answer from those two fixed
 * lists.
 */
#include "Support/FolderSharedMedia.h"

#include <algorithm>

namespace pelmo::bench {

namespace {

std::vector<long> numberedFolders(const std::filesystem::path& folder)
{
    std::vector<long> ids;
    std::error_code error;
    // The error_code overloads do not throw, so a missing or unreadable folder just ends the loop
    // and yields an empty list.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (auto id = VKSharedMedia::mediaIDFromText(it->path().filename().string()))
            ids.push_back(*id);
    }
    // Newest first, as the media store lists them.
    std::sort(ids.rbegin(), ids.rend());
    return ids;
}

}

FolderSharedMedia::FolderSharedMedia(const std::filesystem::path& documents)
    : photos_(numberedFolders(documents / "Photos"))
    , videos_(numberedFolders(documents / "Videos"))
{
}

std::vector<long> FolderSharedMedia::sharedMediaIDs(Kind kind) const
{
    // Returns a copy, largest ID first.
    return kind == Kind::Photo ? photos_ : videos_;
}

bool FolderSharedMedia::isShared(long mediaID, Kind kind) const
{
    const auto& ids = kind == Kind::Photo ? photos_ : videos_;
    // This is a linear search over the list.
    return std::find(ids.begin(), ids.end(), mediaID) != ids.end();
}

}
