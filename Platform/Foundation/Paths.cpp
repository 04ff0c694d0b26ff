#include "Platform/Foundation/Paths.h"

#include "Platform/Foundation/FileManager.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex mutex;
std::filesystem::path currentHome;

// Messages and page links show the home, so "./x/../home/" is written as the plain folder it names.
std::filesystem::path absoluteFolder(const std::filesystem::path& folder, std::error_code& error)
{
    auto normal = std::filesystem::absolute(folder, error).lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

std::filesystem::path defaultHome()
{
    const char* fromEnvironment = std::getenv("PELMO_HOME");
    std::filesystem::path home = fromEnvironment && *fromEnvironment ? fromEnvironment : "pelmo-home";
    std::error_code error;
    auto absolute = absoluteFolder(home, error);
    return error ? home : absolute;
}

// Library holds the settings, the credentials and the cookies: only the owner may look in.
bool makeLayout(const std::filesystem::path& home)
{
    return FileManager::createDirectory(home / "Documents") && FileManager::createDirectory(home / "Library", 0700)
        && FileManager::createDirectory(home / "Library" / "Preferences", 0700)
        && FileManager::createDirectory(home / "tmp");
}

}

bool Paths::setHome(const Path& home)
{
    std::error_code error;
    auto absolute = absoluteFolder(home, error);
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
