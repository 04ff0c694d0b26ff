#pragma once

#include "Platform/Foundation/Value.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// The application's read-only resources: the built Resources folder with its Info.plist and
// Localizable.strings. The main bundle is the folder named by PELMO_BUNDLE, else the one the
// build copied (PELMO_BUNDLE_DIR).
class Bundle {
public:
    using Path = std::filesystem::path;

    static const Bundle& main();

    // Reads Info.plist and Localizable.strings once; a missing or broken file reads as empty.
    explicit Bundle(Path root);

    const Path& bundlePath() const { return root_; }
    // The file "name.type" (or "name" when type is empty) in the bundle; empty when missing.
    Path pathForResource(std::string_view name, std::string_view type) const;
    // The same inside one folder of the bundle (a folder per language, for instance).
    Path pathForResource(std::string_view name, std::string_view type, std::string_view directory) const;

    const Dictionary& infoDictionary() const { return info_; }
    std::string bundleIdentifier() const;
    std::string version() const;

    // The table's text for the key, or the key itself when the table has none.
    std::string localizedString(std::string_view key) const;

private:
    Path root_;
    Dictionary info_;
    std::map<std::string, std::string, std::less<>> strings_;
};

// The main bundle's localised text for a key.
std::string localizedString(std::string_view key);

}
