#include "Classes/Model/Database/MediaFolders.h"

#include <charconv>
#include <dirent.h>
#include <optional>
#include <string_view>

namespace {

// A leading digit rules out the sign that the parse would accept; the parse must then reach the
// name's end, so only digits are left.
std::optional<std::int64_t> mediaIdFromFolderName(std::string_view name)
{
    if (name.empty() || name.front() < '0' || name.front() > '9')
        return std::nullopt;
    std::int64_t mediaId = 0;
    const char* last = name.data() + name.size();
    auto [end, error] = std::from_chars(name.data(), last, mediaId);
    if (error != std::errc() || end != last)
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
