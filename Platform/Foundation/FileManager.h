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

    // Makes the folder and any missing parents, each made with `mode` (so a private folder's
    // parents are no more open than it, whatever the umask), and gives the folder itself exactly
    // `mode`; true when it exists afterwards.
    [[nodiscard]] static bool createDirectory(const Path& path, mode_t mode = 0755);
    // Gives an existing file mode 0600, or a folder 0700, so that only its owner can look in; a
    // symbolic link is left as it is. False when it is there and stays open to others.
    static bool makePrivate(const Path& path);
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
