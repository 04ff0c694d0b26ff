#pragma once

#include "Platform/Foundation/Data.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// The file operations the application uses, each reporting failure as a value. Writes that
// replace a file go through a temporary file in the same folder, fsync and rename, so a crash
// leaves either the old contents or the new ones, never a mixture.
class FileManager {
public:
    using Path = std::filesystem::path;

    [[nodiscard]] static bool writeAtomically(const Path& path, std::string_view bytes, mode_t mode = 0644);
    [[nodiscard]] static bool writeAtomically(const Path& path, const Data& bytes, mode_t mode = 0644);
    static std::optional<Data> readFile(const Path& path);

    static bool fileExists(const Path& path);
    static bool isDirectory(const Path& path);
    static std::optional<std::uint64_t> fileSize(const Path& path);

    // Makes the folder and any missing parents; true when it exists afterwards.
    [[nodiscard]] static bool createDirectory(const Path& path, mode_t mode = 0755);
    // Copies a file or a whole folder; refuses when the destination exists.
    [[nodiscard]] static bool copyItem(const Path& from, const Path& to);
    // Renames, or copies then removes when the two lie on different file systems.
    [[nodiscard]] static bool moveItem(const Path& from, const Path& to);
    // Removes a file or a folder with everything in it; false when nothing was there.
    static bool removeItem(const Path& path);
    // Entry names of a folder, sorted; null when it cannot be read.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const Path& path);
};

}
