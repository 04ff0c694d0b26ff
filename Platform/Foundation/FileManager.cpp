/*
 * Implements file operations over POSIX calls and std::filesystem, each reporting failure as false
 * or null instead of throwing. writeAtomically creates a hidden temporary file beside the target
 * with mkstemp, writes and fsyncs it, renames it over the target and then syncs the folder; any
 * failure removes the temporary file. Existence checks look at a link itself, so copyItem and
 * moveItem refuse to overwrite even a dangling symbolic link.
 */
#include "Platform/Foundation/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    // Loops because write may accept fewer bytes than asked for, or be interrupted by a signal
    // before writing anything.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable.
void syncFolder(const fs::path& folder)
{
    // An empty parent means the path is relative to the working folder. A failure to open or sync
    // the folder is ignored, because the rename has already happened.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}

bool FileManager::writeAtomically(const Path& path, std::string_view bytes, mode_t mode)
{
    fs::path folder = path.parent_path();
    // For "a/b.json" the temporary file is "a/.b.json.XXXXXX", which mkstemp fills in. Keeping it
    // in the same folder keeps the rename on one file system.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file for its owner only, so the wanted mode is set before any byte is
    // written.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The file is closed even after a failure, and a failing close also fails the whole write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(pattern.c_str(), path.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool FileManager::writeAtomically(const Path& path, const Data& bytes, mode_t mode)
{
    return writeAtomically(path, stringView(bytes), mode);
}

std::optional<Data> FileManager::readFile(const Path& path)
{
    std::ifstream in(path, std::ios::binary);
    // An ifstream may open a directory, so directories are refused here.
    if (!in || isDirectory(path))
        return std::nullopt;
    // One read of the size the file has, then whatever a growing file has added since: reading
    // byte by byte into a growing buffer costs more than a photo's decode.
    Data bytes;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (!error) {
        bytes.resize(size);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        // Keeps only the bytes actually read, in case the file shrank after file_size was taken.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    // Appends anything beyond the stated size, or the whole content when file_size failed.
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only bad() is checked, because reaching the end of the file sets failbit and eofbit as a
    // normal outcome.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool FileManager::fileExists(const Path& path)
{
    std::error_code error;
    // symlink_status makes a dangling link count as existing.
    return fs::exists(fs::symlink_status(path, error));
}

bool FileManager::isDirectory(const Path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

std::optional<std::uint64_t> FileManager::fileSize(const Path& path)
{
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    return size;
}

bool FileManager::createDirectory(const Path& path, mode_t mode)
{
    std::vector<Path> missing;
    // Walks up from the path, collecting folders that are not directories yet, deepest first; the
    // walk stops at the root, where parent_path returns the path itself.
    for (Path folder = path; !folder.empty() && !isDirectory(folder); folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path())
            break;
    }
    // Folders are created outermost first. EEXIST tolerates a folder made in the meantime; a file
    // in the way is caught by the check below.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    if (!isDirectory(path))
        return false;
    std::error_code error;
    // Sets the exact mode regardless of the umask; if this fails, the function still returns true.
    fs::permissions(path, static_cast<fs::perms>(mode), error);
    return true;
}

bool FileManager::makePrivate(const Path& path)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which counts as success, as does a missing
    // path. O_NONBLOCK keeps the open from waiting on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP;
    struct stat info { };
    bool made = ::fstat(fd, &info) == 0;
    if (made) {
        const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
        // Skips the chmod when all twelve permission bits, including setuid, setgid and sticky,
        // already equal the wanted mode.
        made = (info.st_mode & 07777) == wanted || ::fchmod(fd, wanted) == 0;
    }
    ::close(fd);
    return made;
}

bool FileManager::copyItem(const Path& from, const Path& to)
{
    std::error_code error;
    if (fileExists(to) || !fileExists(from))
        return false;
    // copy_symlinks copies links as links rather than copying what they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

bool FileManager::moveItem(const Path& from, const Path& to)
{
    if (fileExists(to) || !fileExists(from))
        return false;
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    // Only a cross-device rename falls back to copying and then removing.
    if (error != std::errc::cross_device_link)
        return false;
    if (!copyItem(from, to))
        return false;
    // A failure to remove the source is ignored, and the move still reports success once the copy
    // is complete.
    removeItem(from);
    return true;
}

bool FileManager::removeItem(const Path& path)
{
    std::error_code error;
    auto removed = fs::remove_all(path, error);
    // remove_all returns 0 for a missing path, which is reported as false.
    return !error && removed > 0;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const Path& path)
{
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> names;
    // increment with an error_code replaces ++, so a failing step returns null instead of
    // throwing.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}
