/*
 * Handles the library's files apart from the database: it clears out the temporaries of cut-off
 * web uploads, and it copies a file into place so that the file appears whole or not at all. The
 * copy is written to a ".partial-" file beside the target, flushed to storage through syncFile,
 * and then renamed over the target. Each failing step removes the partial file.
 */
#include "Classes/Model/MediaLibraryFiles.h"

#include "Platform/Foundation/FileManager.h"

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

bool syncFile(const std::filesystem::path& path)
{
    // The file is opened read-only only to get a descriptor for fsync. The result is false when
    // the file cannot be opened or flushed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}

void removeUploadLeftovers(const std::filesystem::path& documents)
{
    constexpr std::string_view prefix = ".upload-";
    // A folder that cannot be listed gives an empty list, so nothing is removed.
    for (const auto& name : FileManager::contentsOfDirectory(documents).value_or(std::vector<std::string>())) {
        // The length must match exactly: ".upload-" is 8 characters plus 6, which makes 14. A name
        // like ".upload-abc" or anything longer is kept, and so is a folder with a matching name.
        if (name.starts_with(prefix) && name.size() == prefix.size() + uploadSuffixLength
            && !FileManager::isDirectory(documents / name))
            FileManager::removeItem(documents / name);
    }
}

bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to)
{
    auto partial = to;
    // The partial file sits in the same folder as `to`, so the rename stays within one file
    // system; for example, "/docs/7/movie.mov" is written first as "/docs/7/.partial-movie.mov".
    partial.replace_filename(".partial-" + to.filename().string());
    // Clears any partial file left by an earlier attempt before the copy starts.
    FileManager::removeItem(partial);
    if (!FileManager::copyItem(from, partial) || !syncFile(partial)) {
        FileManager::removeItem(partial);
        return false;
    }
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and it replaces an existing
    // `to`.
    std::filesystem::rename(partial, to, error);
    if (error)
        FileManager::removeItem(partial);
    return !error;
}
