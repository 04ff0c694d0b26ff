#pragma once

#include <filesystem>

namespace platform {
class Bundle;
}

// Puts the WiFi server's web pages (the bundle's "WiFi" folder) into Documents/"WiFi" once per
// bundle version. The copy is made under a temporary name and renamed into place, and the version
// is stored only when that worked, so a failed or interrupted install is tried again next launch
// and never leaves a half-copied folder behind.
class WebFolderInstaller {
public:
    enum class Result { UpToDate, Installed, Failed };

    static Result installIfNeeded(const platform::Bundle& bundle, const std::filesystem::path& documents);

private:
    static bool replaceFolder(const std::filesystem::path& source, const std::filesystem::path& documents);
};
