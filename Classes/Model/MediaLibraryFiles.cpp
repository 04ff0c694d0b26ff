#include "Classes/Model/MediaLibraryFiles.h"

#include "Platform/Foundation/FileManager.h"

#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using platform::FileManager;

namespace {

// The upload receiver's temporaries are ".upload-" and six characters chosen by mkostemp.
constexpr std::size_t uploadSuffixLength = 6;

std::optional<std::int64_t> mediaIdFromFolderName(std::string_view name)
{
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t mediaId = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), mediaId);
    if (error != std::errc())
        return std::nullopt;
    return mediaId;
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

// Read directly: a large library has tens of thousands of media folders, and opening the
// library waits for this.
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

void removeUploadLeftovers(const std::filesystem::path& documents)
{
    constexpr std::string_view prefix = ".upload-";
    for (const auto& name : FileManager::contentsOfDirectory(documents).value_or(std::vector<std::string>())) {
        if (name.starts_with(prefix) && name.size() == prefix.size() + uploadSuffixLength
            && !FileManager::isDirectory(documents / name))
            FileManager::removeItem(documents / name);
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
