/*
 * Maps a request target to a file inside a served root. components decodes and normalizes the
 * target's path part, joined glues the parts onto the root, and openContained or openWithoutLinks
 * then opens the result refusing every symbolic link, through openat2 or a component walk where
 * that call is unavailable. Only openContained falls back to following links, then checks that the
 * kernel's real path lies under the root.
 */
#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"

#include "Clients/PathSegments.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string_view pathPart(std::string_view target)
{
    // The query and fragment are cut before decoding, so "/a%3Fb" keeps its "?" in the name while
    // "/a?b" names "/a".
    return target.substr(0, target.find_first_of("?#"));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs two hex digits: "%4" at the end or "%zz" refuses the whole target.
        // Decoding happens once, so "%252e" gives "%2e", never ".".
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Paths reach the system as C strings, which end at the first NUL, so a decoded "%00" is
    // refused.
    if (out.find('\0') != std::string::npos)
        return std::nullopt;
    return out;
}

// Opens an absolute path one component at a time, refusing every symbolic link: for a system
// without openat2, or one that forbids it.
int openByComponents(const std::filesystem::path& path, int flags)
{
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path())
        parts.push_back(part.string());
    int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; folder >= 0 && i < parts.size(); ++i) {
        // Empty, "." and ".." parts fail with EINVAL instead of being resolved, so the walk only
        // descends.
        if (parts[i].empty() || parts[i] == "." || parts[i] == "..") {
            ::close(folder);
            errno = EINVAL;
            return -1;
        }
        bool last = i + 1 == parts.size();
        // Each folder on the way opens path-only with O_NOFOLLOW, so a link anywhere fails; only
        // the last part gets the caller's flags, and each folder closes once the next is opened.
        int next = ::openat(folder, parts[i].c_str(), (last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        if (last)
            return next;
        folder = next;
    }
    return folder;
}

// Opens a path refusing every symbolic link on the way. Below a real root, by components free of
// dot segments, whatever opens this way is inside the root and is what the components name.
int openRefusingLinks(const std::filesystem::path& path, int flags)
{
    open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    // Only an unavailable or refused openat2 (no such call, forbidden, unknown flags or size)
    // falls back to the walk; any other failure, a link or a missing file among them, is the
    // answer.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG))
        return fd;
    return openByComponents(path, flags);
}

// Not blocking: a pipe in the way must not hold the run loop (only regular files are taken).
constexpr int readFlags = O_RDONLY | O_NONBLOCK;

std::optional<HTTPRequestPath::OpenedFile> opened(std::filesystem::path path, int fd)
{
    auto file = clients::FileDescriptor::adoptRegularFile(fd);
    if (!file)
        return std::nullopt;
    return HTTPRequestPath::OpenedFile { std::move(path), std::move(file) };
}

// Where an opened file really is, symbolic links followed: the kernel's name for it.
std::optional<std::filesystem::path> realPathOf(const clients::FileDescriptor& file, const std::filesystem::path& path)
{
    char target[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(file.fd());
    // The kernel's link for the descriptor names the opened file itself; a truncated or
    // non-absolute answer falls back to resolving the path by name.
    ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof target && target[0] == '/')
        return std::filesystem::path(std::string(target, static_cast<std::size_t>(length)));
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& root)
{
    // Compared by components, so "/srv/data2" is not inside "/srv/data" though its text starts the
    // same; the root itself counts as inside.
    auto pathPart = path.begin();
    for (const auto& rootPart : root) {
        if (pathPart == path.end() || *pathPart != rootPart)
            return false;
        ++pathPart;
    }
    return true;
}

}

std::optional<std::vector<std::string>> HTTPRequestPath::components(std::string_view target)
{
    if (target.empty() || target.front() != '/')
        return std::nullopt;
    auto decoded = percentDecoded(pathPart(target));
    if (!decoded)
        return std::nullopt;
    return clients::normalizedPathSegments(*decoded);
}

bool HTTPRequestPath::namesFolder(std::string_view target)
{
    auto decoded = percentDecoded(pathPart(target));
    // The query is ignored: "/a/?x" names a folder, "/a?x/" does not.
    return decoded && !decoded->empty() && decoded->back() == '/';
}

std::string HTTPRequestPath::joined(const std::filesystem::path& realRoot, const std::vector<std::string>& components)
{
    std::string text = realRoot.string();
    for (const auto& part : components) {
        text += '/';
        text += part;
    }
    return text;
}

std::optional<HTTPRequestPath::OpenedFile> HTTPRequestPath::openContained(
    const std::filesystem::path& realRoot, const std::vector<std::string>& components)
{
    std::filesystem::path path(joined(realRoot, components));
    int fd = openRefusingLinks(path, readFlags);
    // Any failure here, a missing file included, leads to the link-following attempt below, which
    // fails on its own when nothing is there.
    if (fd >= 0)
        return opened(std::move(path), fd);
    // A link on the way: follow them, then ask the opened file where it is.
    auto file = clients::FileDescriptor::openForReading(path);
    auto realPath = file ? realPathOf(*file, path) : std::nullopt;
    if (!realPath || !isInside(*realPath, realRoot))
        return std::nullopt;
    return OpenedFile { *realPath, std::move(file) };
}

std::optional<std::filesystem::path> HTTPRequestPath::containedPath(
    const std::filesystem::path& realRoot, const std::vector<std::string>& components)
{
    auto opened = openContained(realRoot, components);
    // The descriptor is dropped; only where the file was found is kept.
    return opened ? std::optional<std::filesystem::path>(opened->path) : std::nullopt;
}

std::optional<HTTPRequestPath::OpenedFile> HTTPRequestPath::openWithoutLinks(
    const std::filesystem::path& realRoot, const std::vector<std::string>& components)
{
    std::filesystem::path path(joined(realRoot, components));
    int fd = openRefusingLinks(path, readFlags);
    // No fallback: a link anywhere gives none, even one leading inside the root.
    return fd >= 0 ? opened(std::move(path), fd) : std::nullopt;
}

std::optional<struct stat> HTTPRequestPath::statusWithoutLinks(const std::filesystem::path& path)
{
    // O_PATH needs no read permission and opens folders too; the descriptor is closed before
    // returning either way.
    int fd = openRefusingLinks(path, O_PATH);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    bool known = ::fstat(fd, &info) == 0 && !S_ISLNK(info.st_mode);
    ::close(fd);
    return known ? std::optional<struct stat>(info) : std::nullopt;
}
