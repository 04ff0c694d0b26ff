/*
 * Holds settings and credential values in two in-memory dictionaries, loaded from their
 * property-list files on first access and written back by synchronize(). State is guarded by
 * mutex_, and the private helpers expect it held. Reads try transient values, then the key's own
 * store, then registered defaults. A change marks the store dirty and, for the standard store,
 * posts one delayed save to the main run loop.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/UnicodeText.h"

#include <array>
#include <cstdlib>

namespace platform {

namespace {

constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;
constexpr double autosaveDelaySeconds = 5.0;

// The first of <name>.unreadable, <name>.unreadable-2, ... that is not taken.
std::filesystem::path asideName(const std::filesystem::path& file)
{
    auto aside = file;
    aside += ".unreadable";
    for (int attempt = 2; FileManager::fileExists(aside); ++attempt) {
        aside = file;
        aside += ".unreadable-" + std::to_string(attempt);
    }
    return aside;
}

}

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: other threads may still read settings while the process exits.
    static UserDefaults* instance = [] {
        auto* created = new UserDefaults();
        // Only the standard store autosaves, which is why the posted save in scheduleAutosave
        // reaches it through standard().
        created->autosaves_ = true;
        std::atexit([] { (void)standard().synchronize(); });
        Singletons::registerReset(resetStandard);
        return created;
    }();
    return *instance;
}

void UserDefaults::resetStandard()
{
    standard().resetToFiles(std::nullopt);
}

bool UserDefaults::isCredentialKey(std::string_view key)
{
    // Exact, case-sensitive matches; a key differing only by case stays in the settings file.
    static constexpr std::array<std::string_view, 14> secrets = { "FlickrAuthToken", "PicasaPassword", "YTUserPassword",
        "TAT", "HTTPCredentials", "TwitterConsumerKey", "TwitterConsumerSecret", "TwitPicAPIKey", "BingAppID",
        "FacebookAPIKey", "FacebookAPISecret", "FlickrAPIKey", "FlickrSharedSecret", "YouTubeDeveloperKey" };
    for (auto secret : secrets) {
        if (key == secret)
            return true;
    }
    return key.starts_with("FBSession");
}

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(Path settingsFile, Path credentialsFile)
    : files_(Files { std::move(settingsFile), std::move(credentialsFile) })
{
}

UserDefaults::~UserDefaults() = default;

UserDefaults::Files UserDefaults::standardFiles()
{
    std::string identifier = Bundle::main().bundleIdentifier();
    if (identifier.empty())
        identifier = "pelmo";
    Path folder = Paths::preferencesDirectory();
    return { folder / (identifier + ".plist"), folder / (identifier + ".credentials.plist") };
}

void UserDefaults::resetToFiles(std::optional<Files> files)
{
    // Flags are cleared as well as contents, so a save already posted finds dirty_ false and
    // writes nothing.
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
    loaded_ = false;
    dirty_ = false;
    blockedByUnreadableFile_ = false;
    autosaveScheduled_ = false;
    registered_ = {};
    transient_ = {};
    settings_ = {};
    credentials_ = {};
}

void UserDefaults::loadIfNeeded() const
{
    if (loaded_)
        return;
    if (!files_)
        files_ = standardFiles();
    // A file left readable by others (a copied home, an older version) is made private now rather
    // than at its next write; one that cannot be changed is still read.
    FileManager::makePrivate(files_->settings);
    FileManager::makePrivate(files_->credentials);
    settings_ = readOrSetAside(files_->settings);
    credentials_ = readOrSetAside(files_->credentials);
    loaded_ = true;
    // Writes only when some secret moved, so an ordinary first read leaves the files untouched.
    if (moveSecretsOutOfSettings() && !writeFiles())
        dirty_ = true; // The next synchronize tries again.
}

Dictionary UserDefaults::readOrSetAside(const Path& file) const
{
    // A missing file is just an empty store and, unlike an unreadable one, does not block writing.
    if (!FileManager::fileExists(file))
        return {};
    auto value = PropertyList::readFile(file);
    // A file that parses but whose top level is not a dictionary is treated as unreadable.
    if (value && value->dictionary())
        return std::move(*value->dictionary());
    const auto aside = asideName(file);
    // Moving the file aside frees its name, so a later write creates a fresh file instead of
    // replacing what could not be read.
    if (!FileManager::moveItem(file, aside)) {
        blockedByUnreadableFile_ = true;
        log("%s could not be read, nor moved aside; it is left as it is, and no setting is saved until it is moved",
            file.c_str());
        return {};
    }
    log("%s could not be read; it is kept as %s, and what it held is not used", file.c_str(), aside.c_str());
    return {};
}

bool UserDefaults::moveSecretsOutOfSettings() const
{
    bool moved = false;
    // Walks from the end because remove() shifts later entries down; going backwards keeps the
    // indices still to visit valid.
    for (std::size_t i = settings_.size(); i-- > 0;) {
        std::string key = settings_.keyAt(i);
        if (!isCredentialKey(key))
            continue;
        // A value already in the credentials file was written later than the one left behind.
        if (!credentials_.find(key))
            credentials_.set(key, settings_.valueAt(i));
        settings_.remove(key);
        moved = true;
    }
    return moved;
}

Dictionary& UserDefaults::storeFor(std::string_view key) const
{
    loadIfNeeded();
    return isCredentialKey(key) ? credentials_ : settings_;
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    std::lock_guard lock(mutex_);
    // A later registration of a key replaces the earlier value and keeps its first position.
    for (std::size_t i = 0; i < defaults.size(); ++i)
        registered_.set(defaults.keyAt(i), defaults.valueAt(i));
}

Value UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    // Even a key found only in registered_ loads the files first, through storeFor.
    if (const Value* transient = transient_.find(key))
        return *transient;
    if (const Value* written = storeFor(key).find(key))
        return *written;
    return registered_.get(key);
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    return objectForKey(key).boolValue();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const
{
    return objectForKey(key).longValue();
}

float UserDefaults::floatForKey(std::string_view key) const
{
    return objectForKey(key).floatValue();
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    return objectForKey(key).doubleValue();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    // Booleans count as numbers here, so a stored true reads back as "1".
    if (value.string() || value.isNumber())
        return value.stringValue();
    return std::nullopt;
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.array() ? std::optional<Array>(std::move(*value.array())) : std::nullopt;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.dictionary() ? std::optional<Dictionary>(std::move(*value.dictionary())) : std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.data() ? std::optional<Data>(*value.data()) : std::nullopt;
}

bool UserDefaults::setObjectForKey(Value value, std::string_view key)
{
    // Checked before locking: a rejected key or value returns false without loading the files or
    // touching dirty_.
    if (!UnicodeText::isXMLText(key) || !PropertyList::canHold(value))
        return false;
    bool startAutosave = false;
    {
        std::lock_guard lock(mutex_);
        Dictionary& store = storeFor(key);
        if (value.isNull())
            dirty_ = store.remove(key) || dirty_;
        else {
            store.set(key, std::move(value));
            dirty_ = true;
        }
        // Only the first change since the last autosave posts one: three sets within five seconds
        // post a single save, which writes all three.
        startAutosave = dirty_ && autosaves_ && !autosaveScheduled_;
        autosaveScheduled_ = autosaveScheduled_ || startAutosave;
    }
    if (startAutosave)
        scheduleAutosave();
    return true;
}

void UserDefaults::scheduleAutosave()
{
    // Clearing autosaveScheduled_ before saving lets any change made after this point post the
    // next save.
    RunLoop::main().postAfter(autosaveDelaySeconds, [] {
        auto& defaults = standard();
        {
            std::lock_guard lock(defaults.mutex_);
            defaults.autosaveScheduled_ = false;
        }
        (void)defaults.synchronize(); // A failed save leaves the store dirty for the next one.
    });
}

void UserDefaults::setBoolForKey(bool value, std::string_view key)
{
    setObjectForKey(Value(value), key);
}

void UserDefaults::setIntegerForKey(std::int64_t value, std::string_view key)
{
    setObjectForKey(Value(value), key);
}

void UserDefaults::setFloatForKey(float value, std::string_view key)
{
    setObjectForKey(Value(value), key);
}

void UserDefaults::setDoubleForKey(double value, std::string_view key)
{
    setObjectForKey(Value(value), key);
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    setObjectForKey(Value(), key);
}

void UserDefaults::setTransientObjectForKey(Value value, std::string_view key)
{
    std::lock_guard lock(mutex_);
    // Transient values skip validation and dirty_, since they never reach a file.
    if (value.isNull())
        transient_.remove(key);
    else
        transient_.set(std::string(key), std::move(value));
}

void UserDefaults::removeTransientObjects()
{
    std::lock_guard lock(mutex_);
    transient_ = {};
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    // A null files_ means the store never loaded, so it cannot hold a change to write.
    if (!dirty_ || !files_)
        return true;
    // Success clears dirty_; failure keeps it, so the next call rewrites both files.
    dirty_ = !writeFiles();
    return !dirty_;
}

bool UserDefaults::writeFiles() const
{
    // Checked before anything is created, so a blocked store writes no file at all, the
    // credentials included.
    if (blockedByUnreadableFile_)
        return false;
    // Credentials first: a secret being moved out of the settings file is never in neither.
    return FileManager::createDirectory(files_->settings.parent_path(), privateFolderMode)
        && PropertyList::writeFile(files_->credentials, Value(credentials_), privateFileMode)
        && PropertyList::writeFile(files_->settings, Value(settings_), privateFileMode);
}

}
