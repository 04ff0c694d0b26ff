#include "Classes/Model/MediaLibraryFiles.h"

#include "Classes/Model/VKMediaBase.h"
#include "Platform/Foundation/FileManager.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

using platform::FileManager;

namespace {

std::optional<std::int64_t> mediaIdFromFolderName(std::string_view name)
{
    std::int64_t mediaId = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), mediaId);
    if (name.empty() || error != std::errc() || end != name.data() + name.size() || name.front() == '-')
        return std::nullopt;
    return mediaId;
}

// The media folders of a base folder with their ids, read directly: a large library has tens of
// thousands of them, and opening the library waits for this.
std::vector<std::pair<std::int64_t, std::string>> mediaFolders(const std::filesystem::path& base)
{
    std::vector<std::pair<std::int64_t, std::string>> folders;
    DIR* folder = ::opendir(base.c_str());
    if (!folder)
        return folders;
    while (const dirent* entry = ::readdir(folder)) {
        if (auto mediaId = mediaIdFromFolderName(entry->d_name))
            folders.emplace_back(*mediaId, entry->d_name);
    }
    ::closedir(folder);
    return folders;
}

bool syncFile(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}

void removeMediaFoldersWithoutRows(std::vector<std::int64_t> rows)
{
    std::sort(rows.begin(), rows.end());
    for (const auto& base : { VKMediaBase::photoBaseFolder(), VKMediaBase::videoBaseFolder() }) {
        for (const auto& [mediaId, name] : mediaFolders(base)) {
            if (!std::binary_search(rows.begin(), rows.end(), mediaId))
                FileManager::removeItem(base / name);
        }
    }
}

bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to)
{
    auto partial = to;
    partial.replace_filename(".partial-" + to.filename().string());
    FileManager::removeItem(partial);
    if (!FileManager::copyItem(from, partial) || !syncFile(partial)) {
        FileManager::removeItem(partial);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, to, error);
    if (error)
        FileManager::removeItem(partial);
    return !error;
}
