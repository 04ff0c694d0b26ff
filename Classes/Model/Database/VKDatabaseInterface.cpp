/*
 * Runs every SQL statement on the photo database, holding the recursive mutex_ for each public
 * call. The constructor takes the connection and the opening row count from
 * PhotoLibraryOpener::open. Reads go through helpers such as appendIDs, tagList and count, which
 * run one query and collect its first column. Writes either run a single statement or go through
 * inTransaction, so one failing step rolls the others back. Row columns are read by position in
 * mediaRowFrom and turned into records by the mapping; tag text reaches SQL only as a bound,
 * LIKE-escaped value, and id lists are spliced in only as integers.
 */
#include "Classes/Model/Database/VKDatabaseInterface.h"

#include "Classes/Model/Database/MediaRecordMapping.h"
#include "Classes/Model/Database/PhotoLibraryOpener.h"
#include "Classes/Model/Database/VKSQLDatabase.h"
#include "Classes/Model/Database/VKSQLResultSet.h"

#include <algorithm>

using platform::Value;

namespace {

// The tag text goes in as a bound LIKE pattern with its own wildcards escaped, so a search is
// always for the literal text, and no text can change the statement.
constexpr std::string_view likeText = " '%' || ? || '%' ESCAPE '\\'";

// Puts a backslash before each backslash, % and _ so LIKE treats them as plain characters under
// ESCAPE '\': 50%_off becomes 50\%\_off. An empty text stays empty, and between the two '%' it
// matches every tag.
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

// One medium's row, location and tags, by its id: read one at a time or for a whole listing.
constexpr std::string_view rowQuery = "SELECT * FROM Photos WHERE ID=?";
constexpr std::string_view locationQuery = "SELECT Latitude, Longitude FROM Photos WHERE ID=? ";
constexpr std::string_view mediaTagsQuery
    = "SELECT Tag FROM Tags, PhotoTagID WHERE PhotoTagID.PhotoID = ? AND PhotoTagID.TagID = Tags.TagID";

// " OR "-joined "ID=<n>" terms, made from integers only.
std::string idTerms(const VKDatabaseInterface::IDList& ids)
{
    // For ids {3, 7} this gives ID=3 OR ID=7. An empty list gives an empty string, which is why
    // removePhotos and lockMediasInArrayWithState return before calling it.
    std::string terms;
    for (auto mediaId : ids) {
        if (!terms.empty())
            terms += " OR ";
        terms += "ID=" + std::to_string(mediaId);
    }
    return terms;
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
    // Column 5 fills the first field of the size and column 4 the second; changing either order,
    // here or in the column layout, swaps the two dimensions.
    fields.size = { static_cast<double>(row.intForColumn(5)), static_cast<double>(row.intForColumn(4)) };
    return fields;
}

}

VKDatabaseInterface::VKDatabaseInterface(const MediaRecordMapping& mapping)
    : mapping_(mapping)
{
    std::lock_guard lock(mutex_);
    // The lock is held while the file is opened, restored or rebuilt. mDataBaseSafe_ is set only
    // here, and rowsAtOpening_ serves only as getAll's reservation hint.
    auto opened = PhotoLibraryOpener::open(mapping);
    mDataBase_ = std::move(opened.database);
    mDataBaseSafe_ = mDataBase_ != nullptr;
    rowsAtOpening_ = opened.rowCount;
}

VKDatabaseInterface::~VKDatabaseInterface() = default;

std::filesystem::path VKDatabaseInterface::databasePath()
{
    return PhotoLibraryOpener::databasePath();
}

std::filesystem::path VKDatabaseInterface::backupPath()
{
    return PhotoLibraryOpener::backupPath();
}

bool VKDatabaseInterface::isDatabaseValid() const
{
    std::lock_guard lock(mutex_);
    return mDataBaseSafe_;
}

void VKDatabaseInterface::readInOneTransaction(const std::function<void()>& body)
{
    std::lock_guard lock(mutex_);
    // Inside a transaction already (a body calling back in), the reads simply join it.
    bool began = mDataBase_ && mDataBase_->executeUpdate("BEGIN DEFERRED TRANSACTION;");
    body();
    // Only a transaction this call began is ended here, and a failed commit is rolled back so the
    // connection is not left inside an open transaction. The body runs even when BEGIN failed or
    // there is no connection; its reads then run one by one.
    if (began && !mDataBase_->commit())
        mDataBase_->rollback();
}

bool VKDatabaseInterface::inTransaction(const std::function<bool()>& body)
{
    // Takes no lock of its own: every caller already holds mutex_, which is recursive. With no
    // connection it answers false without running the body.
    return mDataBase_ && mDataBase_->inTransaction(body);
}

bool VKDatabaseInterface::appendIDs(std::string_view sql, const std::vector<Value>& arguments, IDList& ids)
{
    std::lock_guard lock(mutex_);
    // A query that could not run counts as an error (true) and leaves ids untouched. Otherwise
    // each first-column value is appended after what ids already held, and the connection's error
    // flag after the loop tells whether stepping failed part way.
    auto rows = mDataBase_ ? mDataBase_->executeQuery(sql, arguments) : nullptr;
    if (!rows)
        return true;
    while (rows->next())
        ids.push_back(rows->longLongForColumn(0));
    return mDataBase_->hadError();
}

bool VKDatabaseInterface::getAll(IDList& ids)
{
    // Sized from the count taken at opening: grown step by step, a large library's list is copied
    // into fresh memory again and again.
    if (ids.empty())
        ids.reserve(static_cast<std::size_t>(rowsAtOpening_));
    return appendIDs("SELECT ID FROM Photos ORDER BY ID DESC", {}, ids);
}

bool VKDatabaseInterface::getAllPhotoIDs(IDList& ids)
{
    // addVideo writes 1 into column5 and isVideo tests for 1; photos are selected here by 0.
    return appendIDs("SELECT ID FROM Photos WHERE column5=? ORDER BY ID DESC", { Value::fromInt(0) }, ids);
}

bool VKDatabaseInterface::getAllVideoIDs(IDList& ids)
{
    return appendIDs("SELECT ID FROM Photos WHERE column5=? ORDER BY ID DESC", { Value::fromInt(1) }, ids);
}

bool VKDatabaseInterface::getUnsavedPhotoIDs(IDList& ids)
{
    // SaveState 2 is the one value treated as saved, here and in removeUnsavedMedias.
    return appendIDs("SELECT ID FROM Photos WHERE SaveState!=2 ORDER BY ID DESC", {}, ids);
}

VKDatabaseInterface::MediaID VKDatabaseInterface::getLastPhotoID()
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery("SELECT ID FROM Photos ORDER BY ID DESC") : nullptr;
    // Rows come highest id first, so the first row is the answer. No connection, a failed query
    // and an empty table all give -1.
    return rows && rows->next() ? rows->longLongForColumn(0) : -1;
}

std::shared_ptr<VKMediaBase> VKDatabaseInterface::getMediaWithId(MediaID mediaId)
{
    auto row = getRowWithId(mediaId);
    // The row is read under the lock; the record is made by the mapping after getRowWithId has
    // returned.
    return row ? mapping_.recordForRow(*row) : nullptr;
}

std::optional<MediaRow> VKDatabaseInterface::getRowWithId(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery(rowQuery, { Value::fromLong(mediaId) }) : nullptr;
    std::optional<MediaRow> row;
    // Should several rows share the id, the last one read is kept; if none is read, the optional
    // stays empty.
    while (rows && rows->next())
        row = mediaRowFrom(*rows);
    return row;
}

void VKDatabaseInterface::getAllPhotosWithIDAndData(IDList& ids, MediaMap& records)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery("SELECT * FROM Photos ORDER BY ID DESC") : nullptr;
    while (rows && rows->next()) {
        auto row = mediaRowFrom(*rows);
        ids.push_back(row.mediaId);
        // An id already in records has its record replaced, while ids gets it appended again. Both
        // grow in ID DESC order.
        records[row.mediaId] = mapping_.recordForRow(row);
    }
}

bool VKDatabaseInterface::isVideo(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_
        ? mDataBase_->executeQuery("SELECT column5 FROM Photos WHERE ID=?", { Value::fromLong(mediaId) })
        : nullptr;
    // False covers a photo as well as a missing row or a failed query; only a stored 1 answers
    // true.
    return rows && rows->next() && rows->intForColumn(0) == 1;
}

std::pair<double, double> VKDatabaseInterface::getLocationForMedia(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto rows = mDataBase_ ? mDataBase_->executeQuery(locationQuery, { Value::fromLong(mediaId) }) : nullptr;
    // (-1, -1) stands for no connection, a failed query or no row. A stored location is returned
    // as read.
    if (!rows || !rows->next())
        return { -1, -1 };
    return { rows->doubleForColumn(0), rows->doubleForColumn(1) };
}

void VKDatabaseInterface::readListedRows(const IDList& ids, const std::function<void(ListedRow&&)>& take)
{
    // An empty list returns before any query is run, because the first id is needed to prepare the
    // three statements.
    if (ids.empty())
        return;
    std::lock_guard lock(mutex_);
    auto query = [&](std::string_view sql) {
        return mDataBase_ ? mDataBase_->executeQuery(sql, { Value::fromLong(ids.front()) }) : nullptr;
    };
    auto rows = query(rowQuery);
    auto locations = query(locationQuery);
    auto tags = query(mediaTagsQuery);
    for (auto mediaId : ids) {
        ListedRow listed { mediaId, std::nullopt, { -1, -1 }, {} };
        // rerunWith puts the next id into each prepared statement instead of preparing it again. A
        // statement that failed to prepare leaves its part at the default, so every medium still
        // reaches take with whatever could be read.
        if (rows && rows->rerunWith(mediaId)) {
            while (rows->next())
                listed.row = mediaRowFrom(*rows);
        }
        if (locations && locations->rerunWith(mediaId) && locations->next())
            listed.location = { locations->doubleForColumn(0), locations->doubleForColumn(1) };
        if (tags && tags->rerunWith(mediaId)) {
            while (tags->next())
                listed.tags.push_back(tags->stringForColumn(0).value_or(""));
        }
        take(std::move(listed));
    }
}

// A record's fields are read before the database's lock is taken: a record calls the database
// while holding its own lock, so the two locks must never be taken the other way round.
bool VKDatabaseInterface::addPhoto(const VKPhoto& photo)
{
    auto fields = mapping_.rowForPhoto(photo);
    // The values line up with (ID,Locked,States); States gets a default-constructed Value.
    std::vector<Value> row { Value::fromLong(fields.mediaId), Value(fields.locked), Value() };
    std::lock_guard lock(mutex_);
    return inTransaction(
        [&] { return mDataBase_->executeUpdate("INSERT INTO Photos (ID,Locked,States) values (?,?,?)", row); });
}

bool VKDatabaseInterface::addVideo(const VKVideo& video)
{
    auto fields = mapping_.rowForVideo(video);
    // Six values in the order of the column list: id, lock flag, empty States, 1 in column5 to
    // mark a video, duration and orientation.
    std::vector<Value> row { Value::fromLong(fields.mediaId), Value(fields.locked), Value(), Value::fromInt(1),
        Value(fields.duration), Value::fromInt(fields.orientation) };
    std::lock_guard lock(mutex_);
    return inTransaction([&] {
        return mDataBase_->executeUpdate(
            "INSERT INTO Photos (ID,Locked,States,column5,Duration,Orientation) values (?,?,?,?,?,?)", row);
    });
}

bool VKDatabaseInterface::addMediaFromFolders(const std::vector<MediaFolderRow>& rows)
{
    std::lock_guard lock(mutex_);
    return inTransaction([&] {
        // all_of stops at the first row that fails to insert and answers false, so inTransaction
        // rolls back every row inserted before it. An empty list answers true.
        return std::ranges::all_of(
            rows, [&](const MediaFolderRow& row) { return PhotoLibraryOpener::insertFolderRow(*mDataBase_, row); });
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
    // An empty list answers false with no statement run: idTerms would leave nothing to put after
    // WHERE.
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
        // The flag and the ids are both spliced into the text as digits only, so nothing needs
        // binding.
        return mDataBase_->executeUpdate(
            std::string("UPDATE Photos SET Locked=") + (locked ? "1" : "0") + " WHERE " + idTerms(ids));
    });
}

bool VKDatabaseInterface::updateInfoForMedia(int code, const VKMediaBase& media)
{
    // Any other code returns before the mapping or the database is touched.
    constexpr int lockFlagCode = 2;
    if (code != lockFlagCode)
        return false;
    // As in addPhoto, the record's fields are read before mutex_ is taken.
    auto fields = mapping_.rowForMedia(media);
    // Bound in statement order: Locked first, then ID.
    std::vector<Value> lockFlag { Value(fields.locked), Value::fromLong(fields.mediaId) };
    std::lock_guard lock(mutex_);
    return inTransaction([&] { return mDataBase_->executeUpdate("UPDATE Photos SET Locked=? WHERE ID=? ", lockFlag); });
}

bool VKDatabaseInterface::updateSaveStateForMediaWithState(MediaID mediaId, std::int16_t state)
{
    std::lock_guard lock(mutex_);
    // A single statement run without inTransaction; the state is bound as a short, matching
    // std::int16_t.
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
    // Height and Width are bound as float, so the size's double fields are narrowed before they
    // are stored.
    return mDataBase_
        && mDataBase_->executeUpdate("UPDATE Photos SET Height=?, Width =? WHERE ID=? ",
            { Value(static_cast<float>(size.height)), Value(static_cast<float>(size.width)),
                Value::fromLong(mediaId) });
}

bool VKDatabaseInterface::addLocationForMedia(double latitude, double longitude, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    // Latitude and Longitude are bound in the order of the SET list, which is also the order
    // getLocationForMedia reads them back.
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
    // A query that could not run gives no list at all, which sets it apart from an empty list for
    // no rows.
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
    return tagList(mediaTagsQuery, { Value::fromLong(mediaId) });
}

std::optional<std::int64_t> VKDatabaseInterface::tagIdFor(const std::string& tag)
{
    // Takes no lock and uses the connection unchecked: callers hold mutex_ and have made sure
    // mDataBase_ is set, either directly or through inTransaction. Null when no tag has exactly
    // this text or the query fails.
    auto rows = mDataBase_->executeQuery("SELECT TagID FROM Tags WHERE Tag=?", { Value(tag) });
    if (!rows || !rows->next())
        return std::nullopt;
    return rows->longLongForColumn(0);
}

bool VKDatabaseInterface::addTagToMedia(const std::string& tag, MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    return inTransaction([&] {
        // An unknown tag is first inserted, and its new TagID is read back with last_insert_rowid
        // on the same connection. Any false here makes inTransaction roll back, so a new tag is
        // not kept without its link.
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
        // Deletes only the link; the tag itself stays in Tags even when no medium uses it any
        // more.
        return mDataBase_->executeUpdate(
            "DELETE FROM PhotoTagID WHERE PhotoID=? AND (TagID IN (SELECT TagID FROM Tags WHERE Tag=?))",
            { Value::fromLong(mediaId), Value(tag) });
    });
}

bool VKDatabaseInterface::addTagOnly(const std::string& tag)
{
    std::lock_guard lock(mutex_);
    // An existing tag answers false before any insert, so this path never stores the same text
    // twice; addDefaultTag has no such check.
    if (!mDataBase_ || tagIdFor(tag))
        return false;
    return mDataBase_->executeUpdate("INSERT INTO Tags (Tag) VALUES(?);", { Value(tag) });
}

bool VKDatabaseInterface::removeTagOnly(const std::string& tag)
{
    std::lock_guard lock(mutex_);
    if (!mDataBase_)
        return false;
    // Links are deleted before the tag, so no PhotoTagID row is left pointing at a deleted TagID.
    // A tag that was never there still runs the final DELETE.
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
    // appendIDs answers true on error, which becomes an empty optional. Otherwise the result is
    // the collected ids, possibly none.
    if (appendIDs(sql, { Value(escapedForLike(text)) }, ids))
        return std::nullopt;
    return ids;
}

std::optional<VKDatabaseInterface::IDList> VKDatabaseInterface::getMediaWithTag(const std::string& text)
{
    // GROUP BY keeps one id per medium even when several of its tags contain the text.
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
    // 0 stands both for a zero count and for a query that could not run.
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
    // Each text adds one SELECT and one bound argument, in the same order. For {sea, sun} the
    // statement is two such SELECTs joined by INTERSECT, with escaped sea bound first, so only
    // media having a tag that contains each text remain.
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
