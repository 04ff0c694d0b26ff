#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"

#include "Clients/PathSegments.h"

#include <cctype>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string_view pathPart(std::string_view target)
{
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
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (out.find('\0') != std::string::npos)
        return std::nullopt;
    return out;
}

// Opens a path refusing every symbolic link on the way. Below a real root, by components free of
// dot segments, whatever opens this way is inside the root: one call does the whole check.
int openWithoutLinks(const std::filesystem::path& path)
{
    open_how how {};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

// Where an opened file really is, symbolic links followed: the kernel's name for it.
std::optional<std::filesystem::path> realPathOf(const clients::FileDescriptor& file, const std::filesystem::path& path)
{
    char target[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(file.fd());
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
    int fd = openWithoutLinks(path);
    if (fd >= 0) {
        auto file = clients::FileDescriptor::adoptRegularFile(fd);
        return file ? std::optional<OpenedFile>({ path, std::move(file) }) : std::nullopt;
    }
    // A link on the way, or a system that cannot open without links: follow them, then ask the
    // opened file where it is.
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
    return opened ? std::optional<std::filesystem::path>(opened->path) : std::nullopt;
}
