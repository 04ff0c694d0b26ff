/*
 * Loads the application's resource folder. The main bundle's root is chosen once, and each Bundle
 * reads its Info.plist and Localizable.strings when it is constructed, then answers lookups from
 * memory.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/StringsFile.h"

#include <cstdlib>

namespace platform {

namespace {

// An empty PELMO_BUNDLE counts as unset.
Bundle::Path mainBundlePath()
{
    const char* fromEnvironment = std::getenv("PELMO_BUNDLE");
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return PELMO_BUNDLE_DIR;
}

}

const Bundle& Bundle::main()
{
    // Built on the first call only, so PELMO_BUNDLE is read then and later changes to it have no
    // effect.
    static const Bundle bundle(mainBundlePath());
    return bundle;
}

Bundle::Bundle(Path root)
    : root_(std::move(root))
{
    // Only a plist whose root is a dictionary is kept.
    if (auto info = PropertyList::readFile(root_ / "Info.plist"); info && info->dictionary())
        info_ = *info->dictionary();
    if (auto bytes = FileManager::readFile(root_ / "Localizable.strings")) {
        if (auto table = StringsFile::parse(stringView(*bytes)))
            strings_.insert(table->begin(), table->end());
    }
}

namespace {

// A resource name is one component; anything else could reach outside the bundle.
bool isOneComponent(std::string_view name)
{
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}

Bundle::Path Bundle::pathForResource(std::string_view name, std::string_view type) const
{
    return pathForResource(name, type, {});
}

Bundle::Path Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view directory) const
{
    std::string fileName(name);
    if (!type.empty())
        fileName += "." + std::string(type);
    // The composed file name is what gets checked, so a name of "a/b", or ".." with no type, is
    // refused with an empty path.
    if (!isOneComponent(fileName) || (!directory.empty() && !isOneComponent(directory)))
        return {};
    Path path = directory.empty() ? root_ / fileName : root_ / directory / fileName;
    return FileManager::fileExists(path) ? path : Path();
}

std::string Bundle::bundleIdentifier() const
{
    return info_.get("CFBundleIdentifier").stringValue();
}

std::string Bundle::version() const
{
    return info_.get("CFBundleVersion").stringValue();
}

std::string Bundle::localizedString(std::string_view key) const
{
    // The transparent std::less<> lets a string_view key be looked up without building a string.
    auto found = strings_.find(key);
    return found == strings_.end() ? std::string(key) : found->second;
}

std::string localizedString(std::string_view key)
{
    return Bundle::main().localizedString(key);
}

}
