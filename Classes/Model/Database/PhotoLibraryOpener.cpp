#include "Classes/Model/Database/PhotoLibraryOpener.h"

#include "Classes/Model/Database/MediaFolders.h"
#include "Classes/Model/Database/MediaRecordMapping.h"
#include "Classes/Model/Database/VKSQLDatabase.h"
#include "Classes/Model/Database/VKSQLResultSet.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

using platform::FileManager;
using platform::Value;

namespace {

constexpr std::string_view versionKey = "Version";
constexpr int currentVersion = 3;
constexpr double busyTimeoutSeconds = 1.0;

constexpr std::string_view createPhotos
    = "CREATE table Photos (ID INTEGER PRIMARY KEY NOT NULL, Locked INTEGER, States BLOB, SaveState INTEGER DEFAULT 0, "
      "Height INTEGER DEFAULT 0, Width INTEGER DEFAULT 0,GeoTag text, column5 INTEGER DEFAULT 0, column6 BLOB, "
      "Latitude "
      "REAL DEFAULT -1, Longitude REAL DEFAULT -1,Duration REAL DEFAULT 0.0, Orientation INTEGER DEFAULT 1);";
constexpr std::string_view createPhotoTagID
    = "CREATE TABLE PhotoTagID ( PhotoID INTEGER REFERENCES Photos, TagID INTEGER REFERENCES Tags);";
constexpr std::string_view createTags
    = " CREATE TABLE Tags (TagID INTEGER PRIMARY KEY AUTOINCREMENT, Tag text UNIQUE);";
constexpr std::string_view createTrigger
    = "CREATE TRIGGER DeletePhotoFromPhotoTagID AFTER DELETE ON Photos BEGIN DELETE "
      "FROM PhotoTagID WHERE PhotoID=OLD.ID; END;";
// Without it, reading one medium's tags (and the delete trigger) scans every link, so listing a
// large library grows with the square of its size.
constexpr std::string_view createTagLinksIndex = "CREATE INDEX IF NOT EXISTS PhotoTagIDPhotoID ON PhotoTagID(PhotoID);";

constexpr std::string_view copyFromVersion2
    = "INSERT INTO Photos (ID, Locked , States , SaveState , Height , Width ,GeoTag, column5, "
      "column6,Latitude,Longitude) "
      "SELECT ID, Locked, States,SaveState ,Height ,Width ,GeoTag, column5, column6,Latitude,Longitude FROM PhotosOld;";
constexpr std::string_view copyFromUnversioned
    = "INSERT INTO Photos (ID, Locked , States , SaveState , Height , Width ,GeoTag, column5, column6) SELECT ID, "
      "Locked, "
      "States,SaveState ,Height ,Width ,GeoTag, column5, column6 FROM PhotosOld;";

// Slots 0 and 1 none, 2 and 3 done: what a medium rebuilt from its folder is known to have.
const platform::Data rebuiltStates = { 0, 0, 0, 0, 2, 0, 2, 0 };

Value versionValue()
{
    return platform::UserDefaults::standard().objectForKey(versionKey);
}

void storeCurrentVersion()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(Value::fromInt(currentVersion), versionKey);
    (void)defaults.synchronize(); // A lost write only means the migration check runs again.
}

std::vector<std::string> defaultTags()
{
    std::vector<std::string> tags;
    auto path = platform::Bundle::main().pathForResource("TagList", "plist");
    auto list = path.empty() ? std::nullopt : platform::PropertyList::readFile(path);
    if (!list || !list->array())
        return tags;
    for (const auto& tag : *list->array()) {
        if (tag.string())
            tags.push_back(*tag.string());
    }
    return tags;
}

}

std::filesystem::path PhotoLibraryOpener::databasePath()
{
    return platform::Paths::documentsDirectory() / "PhotoLibrary";
}

std::filesystem::path PhotoLibraryOpener::backupPath()
{
    return databasePath().string() + "backup";
}

bool PhotoLibraryOpener::insertFolderRow(VKSQLDatabase& database, const MediaFolderRow& row)
{
    return database.executeUpdate(
        "INSERT INTO Photos (ID,Locked,States,SaveState,Height,Width,column5,Duration,Orientation) "
        "values (?,?,?,?,?,?,?,?,?)",
        { Value::fromLong(row.mediaId), Value::fromInt(row.locked ? 1 : 0), Value(rebuiltStates), Value::fromInt(2),
            Value::fromInt(static_cast<int>(row.size.height)), Value::fromInt(static_cast<int>(row.size.width)),
            Value::fromInt(row.video ? 1 : 0), Value(0.0), Value::fromInt(1) });
}

PhotoLibraryOpener::PhotoLibraryOpener(const MediaRecordMapping& mapping)
    : mapping_(mapping)
{
}

PhotoLibraryOpener::~PhotoLibraryOpener() = default;

PhotoLibraryOpener::Opened PhotoLibraryOpener::open(const MediaRecordMapping& mapping)
{
    PhotoLibraryOpener opener(mapping);
    if (!opener.readDataBase())
        return {};
    return { std::move(opener.mDataBase_), opener.rowCount_ };
}

// Opening: a new file gets the tables; a sane file is copied to the backup; a damaged one is
// replaced by the backup or rebuilt from the media folders. A file held by another process is
// left alone (it is busy, not damaged) and this run works without a database.
bool PhotoLibraryOpener::readDataBase()
{
    bool ready = false;
    if (!FileManager::fileExists(databasePath())) {
        ready = openConnection() && createTheTables();
    } else if (openConnection() && isDataBaseSane()) {
        ready = createBackUp();
    } else if (mDataBase_ && mDataBase_->failedBecauseBusy()) {
        mDataBase_.reset();
        return false;
    } else {
        mDataBase_.reset();
        ready = readFromBackUp();
    }
    if (!ready || !mDataBase_)
        return false;
    handleCompatibility();
    (void)mDataBase_->executeUpdate(createTagLinksIndex); // Without it every query still answers, only slower.
    mDataBase_->setShouldCacheStatements(true);
    return true;
}

bool PhotoLibraryOpener::openConnection()
{
    mDataBase_ = std::make_unique<VKSQLDatabase>(databasePath());
    if (!mDataBase_->open()) {
        mDataBase_.reset();
        return false;
    }
    mDataBase_->setBusyTimeout(busyTimeoutSeconds);
    return true;
}

bool PhotoLibraryOpener::isDataBaseSane()
{
    auto rows = mDataBase_->executeQuery("SELECT COUNT(*) FROM Photos");
    if (!rows)
        return false;
    if (rows->next())
        rowCount_ = rows->longLongForColumn(0);
    return !mDataBase_->hadError();
}

// Copies through a temporary file, so the previous backup stays whole until the new one is.
bool PhotoLibraryOpener::createBackUp()
{
    auto temporary = backupPath().string() + ".partial";
    FileManager::removeItem(temporary);
    if (!FileManager::copyItem(databasePath(), temporary))
        return true;
    std::error_code error;
    std::filesystem::rename(temporary, backupPath(), error);
    if (error)
        FileManager::removeItem(temporary);
    return true;
}

bool PhotoLibraryOpener::readFromBackUp()
{
    FileManager::removeItem(databasePath());
    if (FileManager::fileExists(backupPath())) {
        if (FileManager::moveItem(backupPath(), databasePath()) && openConnection() && isDataBaseSane())
            return true;
        mDataBase_.reset();
        FileManager::removeItem(databasePath());
    }
    return rebuildFromFolders();
}

bool PhotoLibraryOpener::rebuildFromFolders()
{
    auto photos = mapping_.photoBaseFolder();
    auto videos = mapping_.videoBaseFolder();
    if (photos.empty() || !openConnection() || !createTheTables())
        return false;
    // Rows rebuilt from folders say nothing about which media were locked; while a lock password
    // is set they all come back locked, and the owner unlocks them with it.
    bool locked = VKLockPassword::isSet();
    return mDataBase_->inTransaction([&] {
        std::set<std::int64_t> seen;
        for (bool video : { false, true }) {
            for (const auto& [mediaId, name] : mediaFolders(video ? videos : photos)) {
                if (seen.insert(mediaId).second && !insertFolderRow(*mDataBase_, { mediaId, video, locked, {} }))
                    return false;
            }
        }
        return true;
    });
}

bool PhotoLibraryOpener::createTheTables()
{
    if (!mDataBase_)
        return false;
    bool created = mDataBase_->executeUpdate(createPhotos);
    for (auto statement : { createPhotoTagID, createTags, createTrigger })
        (void)mDataBase_->executeUpdate(statement); // As on every launch before: only the first one decides.
    storeCurrentVersion();
    for (const auto& tag : defaultTags())
        (void)mDataBase_->executeUpdate(
            "INSERT INTO Tags (Tag) VALUES(?);", { Value(tag) }); // A missing default tag is no harm.
    return created;
}

bool PhotoLibraryOpener::photosTableHasColumn(std::string_view column)
{
    auto columns = mDataBase_->executeQuery(
        "SELECT COUNT(*) FROM pragma_table_info('Photos') WHERE name=?", { Value(std::string(column)) });
    return columns && columns->next() && columns->intForColumn(0) > 0;
}

// Version 2 files lack Duration and Orientation, unversioned ones also the location. The
// version is recorded only after the copy committed, so a failed migration loses no row and
// runs again on the next launch.
void PhotoLibraryOpener::handleCompatibility()
{
    Value version = versionValue();
    if (!version.isNull() && version.intValue() != 2)
        return;
    // Settings that were reset or restored apart from the file say nothing about its columns,
    // so the file itself decides what is copied: a guess would drop locations or never migrate.
    if (photosTableHasColumn("Orientation")) {
        storeCurrentVersion();
        return;
    }
    if (!migratePhotosTable(photosTableHasColumn("Latitude") ? copyFromVersion2 : copyFromUnversioned))
        return;
    storeCurrentVersion();
    createBackUp();
}

// SQLite's own rename would also point PhotoTagID's "REFERENCES Photos" at PhotosOld, which is
// dropped right after; the legacy rename leaves the other tables' definitions as they were.
bool PhotoLibraryOpener::migratePhotosTable(std::string_view copy)
{
    (void)mDataBase_->executeUpdate("PRAGMA legacy_alter_table=ON;"); // Without it the rename still works.
    bool migrated = mDataBase_->inTransaction([&] {
        return mDataBase_->executeUpdate("ALTER table Photos RENAME TO PhotosOld;")
            && mDataBase_->executeUpdate(createPhotos) && mDataBase_->executeUpdate(copy)
            && mDataBase_->executeUpdate("DROP table PhotosOld;") && restoreDeleteTrigger();
    });
    (void)mDataBase_->executeUpdate("PRAGMA legacy_alter_table=OFF;"); // Nothing else here renames a table.
    return migrated;
}

// Renaming Photos moves its trigger to PhotosOld and dropping that drops the trigger, which
// would leave the links of every medium deleted afterwards behind.
bool PhotoLibraryOpener::restoreDeleteTrigger()
{
    {
        auto rows = mDataBase_->executeQuery(
            "SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name='DeletePhotoFromPhotoTagID'");
        if (!rows || !rows->next())
            return false;
        if (rows->intForColumn(0) > 0)
            return true;
    }
    return mDataBase_->executeUpdate(createTrigger);
}
