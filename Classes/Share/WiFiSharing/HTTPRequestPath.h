#pragma once

#include "Clients/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a request target points, worked out so that no spelling can leave the folder it is
// served from: origin form only, the query split off, percent escapes decoded once, NUL refused,
// dot segments applied without climbing above the root, and containment checked again on the
// real path once symbolic links are resolved.
class HTTPRequestPath {
public:
    struct OpenedFile {
        std::filesystem::path path; // where the file really is
        std::shared_ptr<clients::FileDescriptor> file;
    };

    // The decoded path components of the target ("/a/./b/" gives "a", "b"); none when the
    // target is not a path this server can serve.
    static std::optional<std::vector<std::string>> components(std::string_view target);
    // Whether the decoded path ends in "/" (a folder was asked for).
    static bool namesFolder(std::string_view target);
    // realRoot/components as one path, checked against nothing.
    static std::string joined(const std::filesystem::path& realRoot, const std::vector<std::string>& components);
    // The regular file realRoot/components opened for reading, when it lies inside `realRoot`,
    // which must itself be a real path (no symbolic links, no dot segments); none otherwise. The
    // check is made on the file that was opened, so nothing can be swapped in between.
    static std::optional<OpenedFile> openContained(
        const std::filesystem::path& realRoot, const std::vector<std::string>& components);
    // The real path of that file.
    static std::optional<std::filesystem::path> containedPath(
        const std::filesystem::path& realRoot, const std::vector<std::string>& components);
};
