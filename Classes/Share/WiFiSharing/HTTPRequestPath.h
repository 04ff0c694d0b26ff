#pragma once

#include "Clients/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// Where a request target points, worked out so that no spelling can leave the folder it is
// served from: origin form only, the query split off, percent escapes decoded once, NUL refused,
// dot segments applied without climbing above the root, and either no symbolic link followed on
// the way or containment checked again on the real path once they are resolved.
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
    // The regular file realRoot/components opened for reading when no component on the way is a
    // symbolic link, so that the file is the one the components name and no other, even inside
    // the root (a medium's file is served from its own folder, never from where a link planted
    // there leads); none otherwise.
    static std::optional<OpenedFile> openWithoutLinks(
        const std::filesystem::path& realRoot, const std::vector<std::string>& components);
    // The attributes of what the absolute, real `path` names when no component of it is a
    // symbolic link; none otherwise.
    static std::optional<struct stat> statusWithoutLinks(const std::filesystem::path& path);
};
