#include "KLQTemporaryFile.h"

#include "Platform/Foundation/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view prefix = "body-";
// mkstemp's six characters.
constexpr std::size_t suffixLength = 6;

// Someone else's folder, or a link to one, must neither receive our files nor lose its own.
bool isOurFolder(const std::filesystem::path& directory)
{
    struct stat status { };
    return ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

}

std::filesystem::path KLQTemporaryFile::folder()
{
    return platform::Paths::temporaryDirectory() / "KLQHTTPRequest";
}

std::optional<std::filesystem::path> KLQTemporaryFile::create()
{
    auto directory = folder();
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!isOurFolder(directory))
        return std::nullopt;
    std::string path = (directory / (std::string(prefix) + "XXXXXX")).string();
    int descriptor = ::mkstemp(path.data()); // mode 0600
    if (descriptor < 0)
        return std::nullopt;
    ::close(descriptor);
    return std::filesystem::path(path);
}

void KLQTemporaryFile::removeLeftovers()
{
    auto directory = folder();
    if (!isOurFolder(directory))
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        auto name = entry.path().filename().string();
        std::error_code ignored; // a file that cannot go stays for the next launch to try again
        if (name.starts_with(prefix) && name.size() == prefix.size() + suffixLength && entry.is_regular_file(ignored)
            && !entry.is_symlink(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}
