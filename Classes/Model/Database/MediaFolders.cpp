#include "Classes/Model/Database/MediaFolders.h"

#include <dirent.h>
#include <optional>

namespace {

// Only digits up to the name's end, and an id that fits: read in place, as a large library's
// opening reads tens of thousands of names.
std::optional<std::int64_t> mediaIdFromFolderName(const char* name)
{
    std::int64_t mediaId = 0;
    const char* c = name;
    for (; *c >= '0' && *c <= '9'; ++c) {
        if (__builtin_mul_overflow(mediaId, 10, &mediaId) || __builtin_add_overflow(mediaId, *c - '0', &mediaId))
            return std::nullopt;
    }
    if (c == name || *c != '\0')
        return std::nullopt;
    return mediaId;
}

}

std::vector<std::pair<std::int64_t, std::string>> mediaFolders(const std::filesystem::path& base)
{
    return mediaFolders(base, [](std::int64_t) { return false; });
}

// Read directly: a large library has tens of thousands of media folders, and opening the
// library waits for this.
std::vector<std::pair<std::int64_t, std::string>> mediaFolders(
    const std::filesystem::path& base, const std::function<bool(std::int64_t)>& known)
{
    std::vector<std::pair<std::int64_t, std::string>> folders;
    DIR* folder = ::opendir(base.c_str());
    if (!folder)
        return folders;
    while (const dirent* entry = ::readdir(folder)) {
        if (auto mediaId = mediaIdFromFolderName(entry->d_name); mediaId && !known(*mediaId))
            folders.emplace_back(*mediaId, entry->d_name);
    }
    ::closedir(folder);
    return folders;
}
