/*
 * Builds a small media library on disk under a documents folder and answers the sharing interface
 * with fixed values: photos 4 and 1 and video 3 are shared, photo 2 has files but is not shared,
 * and further files lie around them. Tests also use the static helpers to make repeatable byte
 * content, write files with their folders, snapshot a whole tree's contents, and count open
 * descriptors before and after.
 */
#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// The small library the sharing tests serve: photo 4 (portrait), photo 1 (landscape), photo 2
// (locked), video 3 of 125.7 seconds, and the files around them that must never be served.
class SharedLibraryFixture : public VKSharedMedia {
public:
    explicit SharedLibraryFixture(const std::filesystem::path& documents)
    {
        // The photo is 307207 bytes, not a multiple of 1024, and the video exactly 3 MiB; both are
        // kept so tests can compare the bytes served with them.
        photo = patterned(300 * 1024 + 7, 1);
        video = patterned(3 * 1024 * 1024, 2);
        write(documents / "Photos/1/original.jpg", photo);
        // Each thumbnail is 128 by 128 by 3, 49152 bytes.
        write(documents / "Photos/1/thumbnail.raw", patterned(128 * 128 * 3, 3));
        write(documents / "Photos/1/medium.jpg", "medium");
        write(documents / "Photos/4/original.jpg", patterned(1000, 4));
        write(documents / "Photos/4/thumbnail.raw", patterned(128 * 128 * 3, 5));
        write(documents / "Photos/2/original.jpg", "locked photo");
        write(documents / "Photos/2/thumbnail.raw", patterned(128 * 128 * 3, 6));
        write(documents / "Videos/3/original.mov", video);
        write(documents / "Videos/3/thumbnail.raw", patterned(128 * 128 * 3, 7));
        write(documents / "PhotoLibrary", "database");
        write(documents / "PhotoLibrarybackup", "backup");
        write(documents / "bingSession.file", "session");
        write(documents / "Recordings/img.rgb", "frames");
        write(documents / "notes.txt", "an earlier upload");
    }

    std::vector<long> sharedMediaIDs(Kind kind) const override
    {
        // Photos are listed 4 first, then 1.
        return kind == Kind::Photo ? std::vector<long> { 4, 1 } : std::vector<long> { 3 };
    }
    bool isShared(long mediaID, Kind kind) const override
    {
        // Photo 2 answers false although its files exist, as does any id not listed.
        return kind == Kind::Photo ? (mediaID == 1 || mediaID == 4) : mediaID == 3;
    }
    // Only id 1 is 640 by 480; every other id, 4 among them, answers 480 by 640.
    Shape mediaSize(long mediaID) const override { return mediaID == 1 ? Shape { 640, 480 } : Shape { 480, 640 }; }
    // Only id 3 has a duration; any other id answers 0.
    double mediaDuration(long mediaID) const override { return mediaID == 3 ? 125.7 : 0; }

    static std::string patterned(std::size_t size, int seed)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7) >> 3);
        return bytes;
    }

    static void write(const std::filesystem::path& path, const std::string& content)
    {
        // Creating the parents first lets a path name folders that do not exist yet.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // Every file and folder under `root` with its content, to show that nothing changed.
    static std::map<std::string, std::string> snapshot(const std::filesystem::path& root)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            std::string name = std::filesystem::relative(entry.path(), root).string();
            // Every entry that is not a regular file is recorded as "(folder)" with no content.
            if (!entry.is_regular_file()) {
                files[name] = "(folder)";
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    static std::size_t openDescriptors()
    {
        // Counts the entries listed under /proc/self/fd, so compare only counts taken the same
        // way.
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
    }

    std::string photo;
    std::string video;
};
