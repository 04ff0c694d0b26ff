#include "KLQTemporaryFile.h"

#include "Platform/Foundation/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

std::filesystem::path KLQTemporaryFile::folder()
{
    return platform::Paths::temporaryDirectory() / "KLQHTTPRequest";
}

std::optional<std::filesystem::path> KLQTemporaryFile::create()
{
    auto directory = folder();
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat status { };
    // Someone else's folder, or a link to one, must not receive our files.
    if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return std::nullopt;
    std::string path = (directory / "body-XXXXXX").string();
    int descriptor = ::mkstemp(path.data()); // mode 0600
    if (descriptor < 0)
        return std::nullopt;
    ::close(descriptor);
    return std::filesystem::path(path);
}
