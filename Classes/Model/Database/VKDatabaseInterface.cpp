#include "Classes/Model/Database/VKDatabaseInterface.h"

#include "Classes/Model/Database/MediaRecordMapping.h"
#include "Classes/Model/Database/VKSQLDatabase.h"
#include "Classes/Model/Database/VKSQLResultSet.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

#include <charconv>
#include <set>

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

// The tag text goes in as a bound LIKE pattern with its own wildcards escaped, so a search is
// always for the literal text, and no text can change the statement.
constexpr std::string_view likeText = " '%' || ? || '%' ESCAPE '\\'";

// Slots 0 and 1 none, 2 and 3 done: what a medium rebuilt from its folder is known to have.
const platform::Data rebuiltStates = { 0, 0, 0, 0, 2, 0, 2, 0 };

std::string escapedForLike(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// " OR "-joined "ID=<n>" terms, made from integers only.
std::string idTerms(const VKDatabaseInterface::IDList& ids)
{
    std::string terms;
    for (auto mediaId : ids) {
        if (!terms.empty())
            terms += " OR ";
        terms += "ID=" + std::to_string(mediaId);
    }
    return terms;
}

// Only folder names made of digits name a medium; anything else is not ours to index.
std::optional<std::int64_t> mediaIdFromFolderName(const std::string& name)
{
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::int64_t mediaId = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), mediaId);
    if (error != std::errc())
        return std::nullopt;
    return mediaId;
}

// A row of "SELECT * FROM Photos", its columns found by their place in createPhotos; a photo's
// Duration and Orientation are left unread.
MediaRow mediaRowFrom(VKSQLResultSet& row)
{
    MediaRow fields;
    fields.isVideo = row.intForColumn(7) != 0;
    if (fields.isVideo) {
        fields.duration = row.doubleForColumn(11);
        fields.orientation = row.intForColumn(12);
    }
    fields.mediaId = row.longLongForColumn(0);
    fields.locked = row.boolForColumn(1);
    fields.states = row.dataForColumn(2);
    fields.saveState = static_cast<std::int16_t>(row.intForColumn(3));
    fields.size = { static_cast<double>(row.intForColumn(5)), static_cast<double>(row.intForColumn(4)) };
    return fields;
}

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

VKDatabaseInterface::VKDatabaseInterface(const MediaRecordMapping& mapping)
    : mapping_(mapping)
{
    std::lock_guard lock(mutex_);
    mDataBaseSafe_ = readDataBase();
}

VKDatabaseInterface::~VKDatabaseInterface() = default;

std::filesystem::path VKDatabaseInterface::databasePath()
{
    return platform::Paths::documentsDirectory() / "PhotoLibrary";
}

std::filesystem::path VKDatabaseInterface::backupPath()
{
    return databasePath().string() + "backup";
}

bool VKDatabaseInterface::isDatabaseValid() const
{
    std::lock_guard lock(mutex_);
    return mDataBaseSafe_;
}

// Opening: a new file gets the tables; a sane file is copied to the backup; a damaged one is
// replaced by the backup or rebuilt from the media folders. A file held by another process is
// left alone (it is busy, not damaged) and this run works without a database.
bool VKDatabaseInterface::readDataBase()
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

bool VKDatabaseInterface::openConnection()
{
    mDataBase_ = std::make_unique<VKSQLDatabase>(databasePath());
    if (!mDataBase_->open()) {
        mDataBase_.reset();
        return false;
    }
    mDataBase_->setBusyTimeout(busyTimeoutSeconds);
    return true;
}

bool VKDatabaseInterface::isDataBaseSane()
{
    auto rows = mDataBase_->executeQuery("SELECT COUNT(*) FROM Photos");
    if (!rows)
        return false;
    rows->next();
    return !mDataBase_->hadError();
}

// Copies through a temporary file, so the previous backup stays whole until the new one is.
bool VKDatabaseInterface::createBackUp()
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

bool VKDatabaseInterface::readFromBackUp()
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

bool VKDatabaseInterface::rebuildFromFolders()
{
    auto photos = mapping_.photoBaseFolder();
    auto videos = mapping_.videoBaseFolder();
    if (photos.empty() || !openConnection() || !createTheTables())
        return false;
    auto photoNames = FileManager::contentsOfDirectory(photos).value_or(std::vector<std::string>());
    auto videoNames = FileManager::contentsOfDirectory(videos).value_or(std::vector<std::string>());
    return inTransaction([&] {
        std::set<std::int64_t> seen;
        for (const auto& name : photoNames) {
            auto mediaId = mediaIdFromFolderName(name);
            if (!mediaId || !seen.insert(*mediaId).second)
                continue;
            if (!mDataBase_->executeUpdate("INSERT INTO Photos (ID,Locked,States,SaveState) values (?,?,?,?)",
                    { Value::fromLong(*mediaId), Value::fromInt(0), Value(rebuiltStates), Value::fromInt(2) }))
                return false;
        }
        for (const auto& name : videoNames) {
            auto mediaId = mediaIdFromFolderName(name);
            if (!mediaId || !seen.insert(*mediaId).second)
                continue;
            if (!mDataBase_->executeUpdate(
                    "INSERT INTO Photos (ID,Locked,States,SaveState,column5,Duration,Orientation) "
                    "values (?,?,?,?,?,?,?)",
                    { Value::fromLong(*mediaId), Value::fromInt(0), Value(rebuiltStates), Value::fromInt(2),
                        Value::fromInt(1), Value(0.0), Value::fromInt(1) }))
                return false;
        }
        return true;
    });
}

bool VKDatabaseInterface::createTheTables()
{
    if (!mDataBase_)
        return false;
    bool created = mDataBase_->executeUpdate(createPhotos);
    for (auto statement : { createPhotoTagID, createTags, createTrigger })
        (void)mDataBase_->executeUpdate(statement); // As on every launch before: only the first one decides.
    storeCurrentVersion();
    for (const auto& tag : defaultTags())
        addDefaultTag(tag);
    return created;
}

bool VKDatabaseInterface::photosTableHasColumn(std::string_view column)
{
    auto columns = mDataBase_->executeQuery(
        "SELECT COUNT(*) FROM pragma_table_info('Photos') WHERE name=?", { Value(std::string(column)) });
    return columns && columns->next() && columns->intForColumn(0) > 0;
}

// Version 2 files lack Duration and Orientation, unversioned ones also the location. The
// version is recorded only after the copy committed, so a failed migration loses no row and
// runs again on the next launch.
void VKDatabaseInterface::handleCompatibility()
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
bool VKDatabaseInterface::migratePhotosTable(std::string_view copy)
{
    (void)mDataBase_->executeUpdate("PRAGMA legacy_alter_table=ON;"); // Without it the rename still works.
    bool migrated = inTransaction([&] {
        return mDataBase_->executeUpdate("ALTER table Photos RENAME TO PhotosOld;")
            && mDataBase_->executeUpdate(createPhotos) && mDataBase_->executeUpdate(copy)
            && mDataBase_->executeUpdate("DROP table PhotosOld;") && restoreDeleteTrigger();
    });
    (void)mDataBase_->executeUpdate("PRAGMA legacy_alter_table=OFF;"); // Nothing else here renames a table.
    return migrated;
}

// Renaming Photos moves its trigger to PhotosOld and dropping that drops the trigger, which
// would leave the links of every medium deleted afterwards behind.
bool VKDatabaseInterface::restoreDeleteTrigger()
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

bool VKDatabaseInterface::inTransaction(const std::function<bool()>& body)
{
    if (!mDataBase_ || !mDataBase_->beginTransaction())
        return false;
    if (body() && mDataBase_->commit())
        return true;
    mDataBase_->rollback();
    return false;
}

bool VKDatabaseInterface::appendIDs(std::string_view sql, const std::vector<Value>& arguments, IDList& ids)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery(sql, arguments) : nullptr;
    if (!rows)
        return true;
    while (rows->next())
        ids.push_back(rows->longLongForColumn(0));
    return mDataBase_->hadError();
}

bool VKDatabaseInterface::getAll(IDList& ids)
{
    return appendIDs("SELECT ID FROM Photos ORDER BY ID DESC", {}, ids);
}

bool VKDatabaseInterface::getAllPhotoIDs(IDList& ids)
{
    return appendIDs("SELECT ID FROM Photos WHERE column5=? ORDER BY ID DESC", { Value::fromInt(0) }, ids);
}

bool VKDatabaseInterface::getAllVideoIDs(IDList& ids)
{
    return appendIDs("SELECT ID FROM Photos WHERE column5=? ORDER BY ID DESC", { Value::fromInt(1) }, ids);
}

bool VKDatabaseInterface::getUnsavedPhotoIDs(IDList& ids)
{
    return appendIDs("SELECT ID FROM Photos WHERE SaveState!=2 ORDER BY ID DESC", {}, ids);
}

VKDatabaseInterface::MediaID VKDatabaseInterface::getLastPhotoID()
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery("SELECT ID FROM Photos ORDER BY ID DESC") : nullptr;
    return rows && rows->next() ? rows->longLongForColumn(0) : -1;
}

std::shared_ptr<VKMediaBase> VKDatabaseInterface::getMediaWithId(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery("SELECT * FROM Photos WHERE ID=?", { Value::fromLong(mediaId) })
                           : nullptr;
    std::shared_ptr<VKMediaBase> record;
    while (rows && rows->next())
        record = mapping_.recordForRow(mediaRowFrom(*rows));
    return record;
}

void VKDatabaseInterface::getAllPhotosWithIDAndData(IDList& ids, MediaMap& records)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery("SELECT * FROM Photos ORDER BY ID DESC") : nullptr;
    while (rows && rows->next()) {
        auto row = mediaRowFrom(*rows);
        ids.push_back(row.mediaId);
        records[row.mediaId] = mapping_.recordForRow(row);
    }
}

bool VKDatabaseInterface::isVideo(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_
        ? mDataBase_->executeQuery("SELECT column5 FROM Photos WHERE ID=?", { Value::fromLong(mediaId) })
        : nullptr;
    return rows && rows->next() && rows->intForColumn(0) == 1;
}

std::pair<double, double> VKDatabaseInterface::getLocationForMedia(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_
        ? mDataBase_->executeQuery("SELECT Latitude, Longitude FROM Photos WHERE ID=? ", { Value::fromLong(mediaId) })
        : nullptr;
    if (!rows || !rows->next())
        return { -1, -1 };
    return { rows->doubleForColumn(0), rows->doubleForColumn(1) };
}

// A record's fields are read before the database's lock is taken: a record calls the database
// while holding its own lock, so the two locks must never be taken the other way round.
bool VKDatabaseInterface::addPhoto(const VKPhoto& photo)
{
    auto fields = mapping_.rowForPhoto(photo);
    std::vector<Value> row { Value::fromLong(fields.mediaId), Value(fields.locked), Value() };
    std::lock_guard lock(mutex_);
    return !inTransaction(
        [&] { return mDataBase_->executeUpdate("INSERT INTO Photos (ID,Locked,States) values (?,?,?)", row); });
}

bool VKDatabaseInterface::addVideo(const VKVideo& video)
{
    auto fields = mapping_.rowForVideo(video);
    std::vector<Value> row { Value::fromLong(fields.mediaId), Value(fields.locked), Value(), Value::fromInt(1),
        Value(fields.duration), Value::fromInt(fields.orientation) };
    std::lock_guard lock(mutex_);
    return !inTransaction([&] {
        return mDataBase_->executeUpdate(
            "INSERT INTO Photos (ID,Locked,States,column5,Duration,Orientation) values (?,?,?,?,?,?)", row);
    });
}

bool VKDatabaseInterface::removePhoto(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return inTransaction(
        [&] { return mDataBase_->executeUpdate("DELETE FROM Photos WHERE ID=?", { Value::fromLong(mediaId) }); });
}

bool VKDatabaseInterface::removePhotos(const IDList& ids)
{
    std::lock_guard lock(mutex_);
    if (ids.empty())
        return false;
    return inTransaction([&] { return mDataBase_->executeUpdate("DELETE FROM Photos WHERE " + idTerms(ids)); });
}

bool VKDatabaseInterface::removeUnsavedMedias()
{
    std::lock_guard lock(mutex_);
    return inTransaction([&] { return mDataBase_->executeUpdate("DELETE FROM Photos WHERE SaveState!=2"); });
}

bool VKDatabaseInterface::lockMediasInArrayWithState(const IDList& ids, bool locked)
{
    std::lock_guard lock(mutex_);
    if (ids.empty())
        return false;
    return inTransaction([&] {
        return mDataBase_->executeUpdate(
            std::string("UPDATE Photos SET Locked=") + (locked ? "1" : "0") + " WHERE " + idTerms(ids));
    });
}

bool VKDatabaseInterface::updateInfoForMedia(int code, const VKMediaBase& media)
{
    constexpr int lockFlagCode = 2;
    if (code != lockFlagCode)
        return false;
    auto fields = mapping_.rowForMedia(media);
    std::vector<Value> lockFlag { Value(fields.locked), Value::fromLong(fields.mediaId) };
    std::lock_guard lock(mutex_);
    return inTransaction([&] { return mDataBase_->executeUpdate("UPDATE Photos SET Locked=? WHERE ID=? ", lockFlag); });
}

bool VKDatabaseInterface::updateSaveStateForMediaWithState(MediaID mediaId, std::int16_t state)
{
    std::lock_guard lock(mutex_);
    return mDataBase_
        && mDataBase_->executeUpdate(
            "UPDATE Photos SET SaveState=? WHERE ID=? ", { Value::fromShort(state), Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::upDateStateForMediaWithState(MediaID mediaId, const platform::Data& states)
{
    std::lock_guard lock(mutex_);
    return mDataBase_
        && mDataBase_->executeUpdate(
            "UPDATE Photos SET States=? WHERE ID=? ", { Value(states), Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::setSizeForPhotoWithIDAndSize(MediaID mediaId, platform::Size size)
{
    std::lock_guard lock(mutex_);
    return mDataBase_
        && mDataBase_->executeUpdate("UPDATE Photos SET Height=?, Width =? WHERE ID=? ",
            { Value(static_cast<float>(size.height)), Value(static_cast<float>(size.width)),
                Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::addLocationForMedia(double latitude, double longitude, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return mDataBase_
        && mDataBase_->executeUpdate("UPDATE Photos SET Latitude=?, Longitude =? WHERE ID=? ",
            { Value(latitude), Value(longitude), Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::setDurationForVideo(double duration, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return mDataBase_
        && mDataBase_->executeUpdate(
            "UPDATE Photos SET Duration=? WHERE ID=?", { Value(duration), Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::setOrientationForVideo(int orientation, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return mDataBase_
        && mDataBase_->executeUpdate(
            "UPDATE Photos SET Orientation=? WHERE ID=?", { Value::fromInt(orientation), Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::syncStateForPhotosInArrayWithState(const IDList&, bool)
{
    return false;
}

std::optional<std::vector<std::string>> VKDatabaseInterface::tagList(
    std::string_view sql, const std::vector<Value>& arguments)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery(sql, arguments) : nullptr;
    if (!rows)
        return std::nullopt;
    std::vector<std::string> tags;
    while (rows->next())
        tags.push_back(rows->stringForColumn(0).value_or(""));
    return tags;
}

std::optional<std::vector<std::string>> VKDatabaseInterface::getAllTags()
{
    return tagList("SELECT Tag FROM Tags", {});
}

std::optional<std::vector<std::string>> VKDatabaseInterface::getAllTagsOfMedia(MediaID mediaId)
{
    return tagList("SELECT Tag FROM Tags, PhotoTagID WHERE PhotoTagID.PhotoID = ? AND PhotoTagID.TagID = Tags.TagID",
        { Value::fromLong(mediaId) });
}

std::optional<std::int64_t> VKDatabaseInterface::tagIdFor(const std::string& tag)
{
    auto rows = mDataBase_->executeQuery("SELECT TagID FROM Tags WHERE Tag=?", { Value(tag) });
    if (!rows || !rows->next())
        return std::nullopt;
    return rows->longLongForColumn(0);
}

bool VKDatabaseInterface::addTagToMedia(const std::string& tag, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return inTransaction([&] {
        auto tagId = tagIdFor(tag);
        if (!tagId) {
            if (!mDataBase_->executeUpdate("INSERT INTO Tags (Tag) VALUES(?);", { Value(tag) }))
                return false;
            auto inserted = mDataBase_->executeQuery("SELECT last_insert_rowid()");
            if (!inserted || !inserted->next())
                return false;
            tagId = inserted->longLongForColumn(0);
        }
        return mDataBase_->executeUpdate("INSERT INTO PhotoTagID (PhotoID,TagID) Values(?,?);",
            { Value::fromLong(mediaId), Value::fromLong(*tagId) });
    });
}

bool VKDatabaseInterface::removeTagForMedia(const std::string& tag, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return inTransaction([&] {
        return mDataBase_->executeUpdate(
            "DELETE FROM PhotoTagID WHERE PhotoID=? AND (TagID IN (SELECT TagID FROM Tags WHERE Tag=?))",
            { Value::fromLong(mediaId), Value(tag) });
    });
}

bool VKDatabaseInterface::addTagOnly(const std::string& tag)
{
    std::lock_guard lock(mutex_);
    if (!mDataBase_ || tagIdFor(tag))
        return false;
    return mDataBase_->executeUpdate("INSERT INTO Tags (Tag) VALUES(?);", { Value(tag) });
}

bool VKDatabaseInterface::removeTagOnly(const std::string& tag)
{
    std::lock_guard lock(mutex_);
    if (!mDataBase_)
        return false;
    if (auto tagId = tagIdFor(tag))
        (void)mDataBase_->executeUpdate(
            "DELETE  FROM PhotoTagID WHERE TagID=?;", { Value::fromLong(*tagId) }); // The tag's own delete decides.
    return mDataBase_->executeUpdate("DELETE  FROM Tags WHERE Tag=?;", { Value(tag) });
}

bool VKDatabaseInterface::addDefaultTag(const std::string& tag)
{
    std::lock_guard lock(mutex_);
    return mDataBase_ && mDataBase_->executeUpdate("INSERT INTO Tags (Tag) VALUES(?);", { Value(tag) });
}

std::optional<VKDatabaseInterface::IDList> VKDatabaseInterface::searchIDs(std::string_view sql, const std::string& text)
{
    IDList ids;
    if (appendIDs(sql, { Value(escapedForLike(text)) }, ids))
        return std::nullopt;
    return ids;
}

std::optional<VKDatabaseInterface::IDList> VKDatabaseInterface::getMediaWithTag(const std::string& text)
{
    return searchIDs(
        std::string("SELECT  PhotoID FROM  PhotoTagID , Tags WHERE  PhotoTagID.TagID = Tags.TagID  AND TAG LIKE")
            + std::string(likeText) + " GROUP BY PhotoTagID.PhotoID ORDER BY PhotoID DESC",
        text);
}

std::optional<VKDatabaseInterface::IDList> VKDatabaseInterface::getPhotoWithTag(const std::string& text)
{
    return searchIDs(
        std::string("SELECT  PhotoID FROM  PhotoTagID , Tags,Photos WHERE PhotoTagID.PhotoID=Photos.ID AND "
                    "Photos.column5=0 AND PhotoTagID.TagID = Tags.TagID   AND TAG LIKE")
            + std::string(likeText) + " GROUP BY PhotoTagID.PhotoID ORDER BY PhotoID DESC",
        text);
}

std::optional<VKDatabaseInterface::IDList> VKDatabaseInterface::getVideoWithTag(const std::string& text)
{
    return searchIDs(
        std::string("SELECT  PhotoID FROM  PhotoTagID , Tags,Photos WHERE PhotoTagID.PhotoID=Photos.ID AND "
                    "Photos.column5=1 AND PhotoTagID.TagID = Tags.TagID   AND TAG LIKE")
            + std::string(likeText) + " GROUP BY PhotoTagID.PhotoID ORDER BY PhotoID DESC",
        text);
}

int VKDatabaseInterface::count(std::string_view sql, const std::optional<std::string>& text)
{
    std::lock_guard lock(mutex_);
    std::vector<Value> arguments;
    if (text)
        arguments.emplace_back(escapedForLike(*text));
    auto rows = mDataBase_ ? mDataBase_->executeQuery(sql, arguments) : nullptr;
    return rows && rows->next() ? rows->intForColumn(0) : 0;
}

int VKDatabaseInterface::getMediaCountWithTag(const std::optional<std::string>& text)
{
    if (!text)
        return count("SELECT COUNT (*) FROM Photos", text);
    return count(std::string("SELECT COUNT (DISTINCT PhotoID) FROM  PhotoTagID , Tags WHERE  PhotoTagID.TagID = "
                             "Tags.TagID  AND TAG LIKE")
            + std::string(likeText),
        text);
}

int VKDatabaseInterface::getPhotoCountWithTag(const std::optional<std::string>& text)
{
    if (!text)
        return count("SELECT COUNT(*) FROM Photos WHERE column5=0", text);
    return count(
        std::string("SELECT COUNT(DISTINCT ID) FROM PhotoTagID,Tags,Photos WHERE (PhotoTagID.PhotoID=Photos.ID "
                    "AND Photos.column5=0 AND PhotoTagID.TagID = Tags.TagID AND TAG LIKE")
            + std::string(likeText) + ")",
        text);
}

int VKDatabaseInterface::getVideoCountWithTag(const std::optional<std::string>& text)
{
    if (!text)
        return count("SELECT COUNT (*) FROM Photos WHERE column5=1", text);
    return count(
        std::string("SELECT COUNT (DISTINCT ID)   FROM  PhotoTagID , Tags,Photos WHERE "
                    "PhotoTagID.PhotoID=Photos.ID AND Photos.column5=1 AND PhotoTagID.TagID = Tags.TagID   AND "
                    "TAG LIKE")
            + std::string(likeText),
        text);
}

std::optional<VKDatabaseInterface::IDList> VKDatabaseInterface::getMediaWithTags(const std::vector<std::string>& texts)
{
    if (texts.empty())
        return std::nullopt;
    const std::string head
        = "SELECT DISTINCT PhotoID FROM  PhotoTagID , Tags WHERE  PhotoTagID.TagID = Tags.TagID  AND TAG LIKE";
    std::string sql;
    std::vector<Value> arguments;
    for (const auto& text : texts) {
        if (!sql.empty())
            sql += " INTERSECT ";
        sql += head + std::string(likeText);
        arguments.emplace_back(escapedForLike(text));
    }
    IDList ids;
    if (appendIDs(sql, arguments, ids))
        return std::nullopt;
    return ids;
}
