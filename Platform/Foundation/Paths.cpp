#include "Platform/Foundation/Paths.h"

#include "Platform/Foundation/FileManager.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex mutex;
std::filesystem::path currentHome;

std::filesystem::path defaultHome()
{
    const char* fromEnvironment = std::getenv("PELMO_HOME");
    std::filesystem::path home = fromEnvironment && *fromEnvironment ? fromEnvironment : "pelmo-home";
    std::error_code error;
    auto absolute = std::filesystem::absolute(home, error);
    return error ? home : absolute;
}

bool makeLayout(const std::filesystem::path& home)
{
    return FileManager::createDirectory(home / "Documents") && FileManager::createDirectory(home / "Library" / "Preferences")
        && FileManager::createDirectory(home / "tmp");
}

}

bool Paths::setHome(const Path& home)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(home, error);
    if (error || !makeLayout(absolute))
        return false;
    std::lock_guard lock(mutex);
    currentHome = absolute;
    return true;
}

Paths::Path Paths::home()
{
    std::lock_guard lock(mutex);
    if (currentHome.empty()) {
        currentHome = defaultHome();
        // A home that cannot be made shows up as failing reads and writes under it.
        makeLayout(currentHome);
    }
    return currentHome;
}

Paths::Path Paths::documentsDirectory()
{
    return home() / "Documents";
}

Paths::Path Paths::libraryDirectory()
{
    return home() / "Library";
}

Paths::Path Paths::preferencesDirectory()
{
    return libraryDirectory() / "Preferences";
}

Paths::Path Paths::temporaryDirectory()
{
    return home() / "tmp";
}

}
