/*
 * Builds the FTP long listing of the virtual library tree. FtpVirtualDirectoryEntries picks
 * entries from the directory's last path components. FtpListVirtualDirectory joins one FtpListLine
 * per entry with CR LF. FtpListLine describes a medium by its original, opened beneath the root
 * without following links, and a folder by lstat. A medium whose original is present but cannot be
 * opened that way is left out of the entries; one whose original is gone is listed with blank
 * details.
 */
#include "Classes/Share/FTPTransfer/FtpListVirtualDirectory.h"

#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"

#include <cstdio>
#include <ctime>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Compares names from the last one backwards, going up one parent per name. For example,
// {"Documents", "Photos"} matches "/a/Documents/Photos": "Photos" is the filename, then
// "Documents" is the parent's filename. An empty tail always matches.
bool endsWith(fs::path path, std::initializer_list<const char*> tail)
{
    for (auto name = std::rbegin(tail); name != std::rend(tail); ++name) {
        if (path.filename() != *name)
            return false;
        path = path.parent_path();
    }
    return true;
}

// An original that is there but cannot be opened as its medium's own file (a link, wherever it
// leads) cannot be fetched; listed, it would become an empty file on a mirroring client, so it is
// left out as a locked medium is. An original that has gone is still listed, as its medium still is.
bool cannotBeFetched(const fs::path& directory, VKSharedMedia::Kind kind, const std::string& name)
{
    std::error_code error;
    const auto original = directory / name / VKSharedMedia::originalName(kind);
    // symlink_status does not follow a link, so a link counts as present. A missing original gives
    // a status that exists() rejects, which keeps the medium listed.
    return fs::exists(fs::symlink_status(original, error))
        && !HTTPRequestPath::openWithoutLinks(
            directory.parent_path(), { VKSharedMedia::folderName(kind), name, VKSharedMedia::originalName(kind) });
}

void addMediaEntries(
    std::vector<fs::path>& entries, const fs::path& directory, const VKSharedMedia& media, VKSharedMedia::Kind kind)
{
    for (long id : media.sharedMediaIDs(kind)) {
        std::string name = std::to_string(id);
        if (cannotBeFetched(directory, kind, name))
            continue;
        // For id 42 the entry is "<dir>/42/42.<extension>". The parent is the medium's own folder,
        // which FtpListLine uses to locate the original; the client sees only the filename.
        entries.push_back(directory / name / (name + "." + VKSharedMedia::extension(kind)));
    }
}

std::string ownerName(uid_t uid)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[1024];
    // On any failure, including a buffer too small for the record, the numeric id is shown instead
    // of a name.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid)
{
    group entry {};
    group* found = nullptr;
    char buffer[1024];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

std::string listDate(std::time_t seconds)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
        "Dec" };
    std::tm local {};
    // Always month, day and time in local time, never a year. For example, 5 March at 14:07 gives
    // "Mar 05 14:07".
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(
        text, sizeof text, "%s %02d %02d:%02d", months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

int linkCount(const fs::path& item)
{
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator it(item, error), end; !error && it != end; it.increment(error))
        ++count;
    // Counts the folder's entries as its link figure. An unreadable folder or an iteration error
    // stops the count, and an empty folder still shows 1.
    return std::max(count, 1);
}

}

std::vector<fs::path> FtpVirtualDirectoryEntries(const fs::path& directory, const VKSharedMedia& media)
{
    std::vector<fs::path> entries;
    // Only these three directory shapes have entries; any other path yields an empty list.
    if (endsWith(directory, { "Documents" })) {
        for (auto kind : { VKSharedMedia::Kind::Photo, VKSharedMedia::Kind::Video }) {
            fs::path folder = directory / VKSharedMedia::folderName(kind);
            // A media folder is listed only when it exists as a directory.
            if (fs::is_directory(folder))
                entries.push_back(folder);
        }
    } else if (endsWith(directory, { "Documents", "Photos" })) {
        addMediaEntries(entries, directory, media, VKSharedMedia::Kind::Photo);
    } else if (endsWith(directory, { "Documents", "Videos" })) {
        addMediaEntries(entries, directory, media, VKSharedMedia::Kind::Video);
    }
    return entries;
}

std::string FtpListVirtualDirectory(const fs::path& directory, const VKSharedMedia& media)
{
    std::string listing;
    // The listed folder is the Documents folder or one of the media folders in it.
    fs::path root = endsWith(directory, { "Documents" }) ? directory : directory.parent_path();
    for (const auto& entry : FtpVirtualDirectoryEntries(directory, media))
        listing += FtpListLine(entry, root) + "\r\n";
    return listing;
}

std::string FtpListLine(const fs::path& entry, const fs::path& root)
{
    std::string name = entry.filename().string();
    struct stat info { };
    bool known = false;
    // An entry with a real extension is a medium; a name ending in "." has extension "." and is
    // treated as a folder.
    if (entry.has_extension() && entry.extension() != ".") {
        std::vector<std::string> components;
        // For entry "/r/Documents/Photos/42/42.jpg" and root "/r/Documents", this gives {"Photos",
        // "42"}, then "original.jpg" is appended.
        for (const auto& part : entry.parent_path().lexically_relative(root))
            components.push_back(part.string());
        components.push_back("original" + entry.extension().string());
        auto opened = HTTPRequestPath::openWithoutLinks(root, components);
        known = opened.has_value();
        if (known)
            info = opened->file->status();
    } else {
        // lstat does not follow a link, so a folder is described as itself.
        known = ::lstat(entry.c_str(), &info) == 0;
    }
    // A medium whose stored file has gone still shows, as an empty file of no one.
    std::string type = known && S_ISDIR(info.st_mode) ? "d" : "-";
    // An unknown entry uses mode 0, which prints as "---------".
    std::string letters = FtpPermissionLetters(FtpPermissionBitsText(known ? info.st_mode : 0));
    std::string owner = known ? ownerName(info.st_uid) : "-";
    std::string groupText = known ? groupName(info.st_gid) : "-";
    unsigned long long size = known ? static_cast<unsigned long long>(info.st_size) : 0;
    // An unknown entry shows the epoch (time 0) in local time.
    std::string date = listDate(known ? info.st_mtime : 0);
    int links = known && S_ISDIR(info.st_mode) ? linkCount(entry) : 1;

    char line[512];
    // The fields are padded to fixed widths, then the date and a space. The name is appended
    // outside the 512-byte buffer, so a long name is never cut off.
    std::snprintf(line, sizeof line, "%s%s %5i %12s %12s %10llu %s ", type.c_str(), letters.c_str(), links,
        owner.c_str(), groupText.c_str(), size, date.c_str());
    return line + name;
}

std::string FtpPermissionBitsText(mode_t mode)
{
    std::string bits;
    // For example, mode 0100755 (a regular file with 755 permissions) gives "1000000111101101".
    for (int bit = 15; bit >= 0; --bit)
        bits.push_back((mode >> bit) & 1 ? '1' : '0');
    return bits;
}

std::string FtpPermissionLetters(const std::string& bitsText)
{
    static const char letters[] = { 'r', 'w', 'x' };
    // The text must have at least nine characters, or substr throws out_of_range.
    std::string tail = bitsText.substr(bitsText.size() - 9);
    for (std::size_t i = 0; i < tail.size(); ++i)
        tail[i] = tail[i] == '1' ? letters[i % 3] : '-';
    return tail;
}
