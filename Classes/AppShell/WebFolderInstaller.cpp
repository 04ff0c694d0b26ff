/*
 * Compares the version stored in the user defaults with the bundle's version. When they differ, it
 * swaps the bundled folder into Documents through a staging copy, keeping the old folder aside
 * until the new one is in place.
 */
#include "Classes/AppShell/WebFolderInstaller.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"

using platform::FileManager;

namespace {

constexpr const char* folderName = "WiFi";
// Leftovers of an install that was cut short are removed before these names are used again.
constexpr const char* stagingName = ".WiFi-installing";
constexpr const char* previousName = ".WiFi-previous";

}

WebFolderInstaller::Result WebFolderInstaller::installIfNeeded(
    const platform::Bundle& bundle, const std::filesystem::path& documents)
{
    auto& defaults = platform::UserDefaults::standard();
    // Versions are compared as floats with ==, so strings that parse to the same number, e.g.
    // "1.10" and "1.1", both 1.1, count as the same version.
    const float bundleVersion = platform::Value(bundle.version()).floatValue();
    if (defaults.floatForKey(VKSettingsKeys::CurrentApplicationVersionNumber) == bundleVersion)
        return Result::UpToDate;
    // An empty path means the bundle lacks the folder; the version is then not stored, so every
    // later launch tries again.
    const auto source = bundle.pathForResource(folderName, "");
    if (source.empty() || !replaceFolder(source, documents)) {
        platform::log("The web pages of the WiFi server could not be installed.");
        return Result::Failed;
    }
    defaults.setFloatForKey(bundleVersion, VKSettingsKeys::CurrentApplicationVersionNumber);
    return Result::Installed;
}

bool WebFolderInstaller::replaceFolder(const std::filesystem::path& source, const std::filesystem::path& documents)
{
    const auto target = documents / folderName;
    const auto staging = documents / stagingName;
    const auto previous = documents / previousName;
    // Clears leftovers of an earlier cut-short run so the copy and moves below never meet an
    // existing item.
    FileManager::removeItem(staging);
    FileManager::removeItem(previous);
    if (!FileManager::copyItem(source, staging)) {
        FileManager::removeItem(staging);
        return false;
    }
    // Without an existing folder, as on a first install, nothing is parked and a later failure has
    // nothing to restore.
    const bool hadFolder = FileManager::fileExists(target);
    // The old folder is moved aside rather than deleted, so a failure here or below leaves it
    // usable.
    if (hadFolder && !FileManager::moveItem(target, previous)) {
        FileManager::removeItem(staging);
        return false;
    }
    if (!FileManager::moveItem(staging, target)) {
        // Whatever cannot be put back is replaced by the next launch's install.
        if (hadFolder)
            (void)FileManager::moveItem(previous, target);
        FileManager::removeItem(staging);
        return false;
    }
    // The old folder is deleted only once the new one sits at the target name.
    FileManager::removeItem(previous);
    return true;
}
