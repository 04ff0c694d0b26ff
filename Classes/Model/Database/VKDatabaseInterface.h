#pragma once

#include "Classes/Model/Database/MediaRow.h"
#include "Classes/Model/Database/PhotoLibraryOpener.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MediaRecordMapping;
class VKMediaBase;
class VKPhoto;
class VKVideo;
class VKSQLDatabase;
class VKSQLResultSet;

// The photo database Documents/PhotoLibrary: one row per medium in `Photos`, the tag names in
// `Tags` and the links in `PhotoTagID`. Once PhotoLibraryOpener has made the file ready, the only
// object that runs SQL; the media store owns the one instance. Every operation, a whole
// transaction included, runs under one lock, so any thread may call. Failures come back as the
// results documented below; nothing is shown or retried.
class VKDatabaseInterface {
public:
    using MediaID = std::int64_t;
    using IDList = std::vector<MediaID>;
    using MediaMap = std::map<MediaID, std::shared_ptr<VKMediaBase>>;

    // The records it makes and stores come through the mapping, which outlives it.
    explicit VKDatabaseInterface(const MediaRecordMapping& mapping);
    ~VKDatabaseInterface();
    VKDatabaseInterface(const VKDatabaseInterface&) = delete;
    VKDatabaseInterface& operator=(const VKDatabaseInterface&) = delete;

    static std::filesystem::path databasePath();
    static std::filesystem::path backupPath();

    // Whether opening at construction succeeded; when not, every statement fails.
    bool isDatabaseValid() const;

    // Runs the body's reads as one snapshot: SQLite then locks the file once rather than once
    // per statement, and other callers wait for the body (never longer) instead of writing
    // between its reads. The body must not write.
    void readInOneTransaction(const std::function<void()>& body);

    // Rows and ids, newest first. The list readers append and answer the error flag
    // (true means the query failed).
    bool getAll(IDList& ids);
    bool getAllPhotoIDs(IDList& ids);
    bool getAllVideoIDs(IDList& ids);
    bool getUnsavedPhotoIDs(IDList& ids);
    // The highest id, or -1 when there is no row.
    MediaID getLastPhotoID();
    // A new record for the row, or null.
    std::shared_ptr<VKMediaBase> getMediaWithId(MediaID mediaId);
    // The same row's fields without making a record; none when there is no row.
    std::optional<MediaRow> getRowWithId(MediaID mediaId);
    void getAllPhotosWithIDAndData(IDList& ids, MediaMap& records);
    bool isVideo(MediaID mediaId);
    // (latitude, longitude); (-1, -1) when there is no row.
    std::pair<double, double> getLocationForMedia(MediaID mediaId);

    // What a listing reads of one medium, as getRowWithId, getLocationForMedia and
    // getAllTagsOfMedia answer it (no tags when their query failed).
    struct ListedRow {
        MediaID mediaId = 0;
        std::optional<MediaRow> row;
        std::pair<double, double> location { -1, -1 };
        std::vector<std::string> tags;
    };
    // Reads the media in order and hands each to take: the same three queries, each prepared
    // once for the whole list, which costs a listing of thousands far less than a full query
    // per medium. Run it inside readInOneTransaction so that SQLite locks the file once.
    void readListedRows(const IDList& ids, const std::function<void(ListedRow&&)>& take);

    // Inserts answer whether the row was stored.
    bool addPhoto(const VKPhoto& photo);
    bool addVideo(const VKVideo& video);
    // Rows given back to media folders, all in one transaction or none.
    bool addMediaFromFolders(const std::vector<MediaFolderRow>& rows);
    // The rest answer success.
    bool removePhoto(MediaID mediaId);
    bool removePhotos(const IDList& ids);
    bool removeUnsavedMedias();
    bool lockMediasInArrayWithState(const IDList& ids, bool locked);
    // Only code 2 (the lock flag) writes; any other code answers false.
    bool updateInfoForMedia(int code, const VKMediaBase& media);
    bool updateSaveStateForMediaWithState(MediaID mediaId, std::int16_t state);
    bool upDateStateForMediaWithState(MediaID mediaId, const platform::Data& states);
    bool setSizeForPhotoWithIDAndSize(MediaID mediaId, platform::Size size);
    bool addLocationForMedia(double latitude, double longitude, MediaID mediaId);
    bool setDurationForVideo(double duration, MediaID mediaId);
    bool setOrientationForVideo(int orientation, MediaID mediaId);
    // Album sync state is not kept in the database: always false.
    bool syncStateForPhotosInArrayWithState(const IDList& ids, bool state);

    // Tags, matched on their exact text. Lists are null when the query failed.
    std::optional<std::vector<std::string>> getAllTags();
    std::optional<std::vector<std::string>> getAllTagsOfMedia(MediaID mediaId);
    bool addTagToMedia(const std::string& tag, MediaID mediaId);
    bool removeTagForMedia(const std::string& tag, MediaID mediaId);
    // False when the tag already existed.
    bool addTagOnly(const std::string& tag);
    bool removeTagOnly(const std::string& tag);
    bool addDefaultTag(const std::string& tag);

    // Searches match every tag that contains the text, ASCII case ignored; the text is
    // matched literally (%, _ and quotes are plain characters). Null when the query failed.
    std::optional<IDList> getMediaWithTag(const std::string& text);
    std::optional<IDList> getPhotoWithTag(const std::string& text);
    std::optional<IDList> getVideoWithTag(const std::string& text);
    // Without a text: every medium of that kind.
    int getMediaCountWithTag(const std::optional<std::string>& text);
    int getPhotoCountWithTag(const std::optional<std::string>& text);
    int getVideoCountWithTag(const std::optional<std::string>& text);
    // Media having every one of the texts; null for an empty list.
    std::optional<IDList> getMediaWithTags(const std::vector<std::string>& texts);

private:
    // Runs the body in one exclusive transaction; rolls back at the first failure.
    bool inTransaction(const std::function<bool()>& body);
    bool appendIDs(std::string_view sql, const std::vector<platform::Value>& arguments, IDList& ids);
    std::optional<IDList> searchIDs(std::string_view sql, const std::string& text);
    int count(std::string_view sql, const std::optional<std::string>& text);
    std::optional<std::int64_t> tagIdFor(const std::string& tag);
    std::optional<std::vector<std::string>> tagList(
        std::string_view sql, const std::vector<platform::Value>& arguments);

    const MediaRecordMapping& mapping_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<VKSQLDatabase> mDataBase_;
    bool mDataBaseSafe_ = false;
    std::int64_t rowsAtOpening_ = 0;
};
