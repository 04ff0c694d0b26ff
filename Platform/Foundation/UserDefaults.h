#pragma once

#include "Platform/Foundation/Value.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The per-application settings store. Registered defaults answer keys that were never
// written and are never saved. Written values live in memory and reach the disk at
// synchronize(): an XML property list Library/Preferences/<bundle id>.plist written atomically
// with mode 0600. The standard store also saves by itself a few seconds after a change (on the
// main run loop) and when the process exits normally; a key that must survive a crash at once
// needs an explicit synchronize().
//
// Account secrets (see isCredentialKey) are kept apart, in Library/Preferences/<bundle id>
// .credentials.plist (mode 0600), behind the same key names, so the settings file can be read
// or copied without exposing them. Values are never logged. Secrets found in an older settings
// file move to the credentials file when the files are first read, and both are rewritten then.
//
// Only text that a property list can hold is kept (see UnicodeText::isXMLText): a value with
// anything else in it is refused, so one bad byte never costs the file. A file that is there but
// cannot be read is never written over: it is renamed to <name>.unreadable (-2, -3, ... when
// that is taken), said once on the console, and the store starts without its values.
//
// Every member is safe to call from any thread.
class UserDefaults {
public:
    using Path = std::filesystem::path;

    static UserDefaults& standard();
    // Forgets everything in memory, registrations included; the next use reads the files of
    // the current home. For test fixtures and simulated restarts.
    static void resetStandard();

    // FlickrAuthToken, PicasaPassword, YTUserPassword, TAT, HTTPCredentials (the saved HTTP
    // logins), the Twitter, TwitPic, web image search, Facebook, Flickr and YouTube application
    // keys and secrets, and every key that begins with "FBSession" (the Facebook client's session).
    static bool isCredentialKey(std::string_view key);

    UserDefaults(Path settingsFile, Path credentialsFile);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    void registerDefaults(const Dictionary& defaults);

    // Null when neither written nor registered.
    Value objectForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // Strings as they are, numbers in decimal; null for anything else.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;

    // A null value removes the key. False, changing nothing, when the key or any text in the
    // value is not text a property list can hold; the typed setters store numbers, which always fit.
    bool setObjectForKey(Value value, std::string_view key);
    void setBoolForKey(bool value, std::string_view key);
    void setIntegerForKey(std::int64_t value, std::string_view key);
    void setFloatForKey(float value, std::string_view key);
    void setDoubleForKey(double value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Values that answer before written and registered ones and are never saved: a run pointed at
    // stand-in services (their addresses and test keys) leaves nothing of them behind, even after
    // a crash. Forgotten by resetStandard too.
    void setTransientObjectForKey(Value value, std::string_view key);
    void removeTransientObjects();

    // Writes what changed since the last call; false when a file could not be written (the
    // previous file is then left as it was).
    [[nodiscard]] bool synchronize();

private:
    struct Files {
        Path settings;
        Path credentials;
    };
    UserDefaults();
    static Files standardFiles();
    void loadIfNeeded() const;
    // The file's dictionary: empty when there is no file, and also when there is one that cannot
    // be read, which is then set aside (or, when that fails, left alone and never written).
    Dictionary readOrSetAside(const Path& file) const;
    // Settings files from before the split hold secrets among the settings; true when any moved.
    bool moveSecretsOutOfSettings() const;
    bool writeFiles() const;
    void resetToFiles(std::optional<Files> files);
    Dictionary& storeFor(std::string_view key) const;

    void scheduleAutosave();

    mutable std::mutex mutex_;
    bool autosaves_ = false;
    bool autosaveScheduled_ = false;
    // Null for the standard store until first use: its files depend on the home at that time.
    mutable std::optional<Files> files_;
    mutable bool loaded_ = false;
    mutable bool dirty_ = false;
    // An unreadable file could not be moved out of the way; writing would replace it.
    mutable bool blockedByUnreadableFile_ = false;
    Dictionary registered_;
    Dictionary transient_;
    mutable Dictionary settings_;
    mutable Dictionary credentials_;
};

}
