#pragma once

#include "Classes/Model/BGPhotoInfo.h"
#include "Classes/Model/Database/MediaRow.h"
#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/VKMediaRowWriter.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VKKeyGenerator;
class VKMediaBase;
class VKVideo;

// What a media query or the browser's list selects.
enum VKMediaFilter : int {
    VKMediaFilterAll = 0,
    VKMediaFilterPhotos = 1,
    VKMediaFilterVideos = 2,
};

// Posted on the main thread, with the store as the object, when a photo saved in the
// background has been added to the library (or its save failed and nothing was added).
inline constexpr std::string_view BGSaveCompletedNotification = "BGSaveCompletedNotification";

// The process-wide media store: the one way to create, find, list, tag, locate, lock, delete
// and mark media. It keeps the list of media ids (newest first) and a map from id to record,
// owns the photo database and the id generator, and turns a captured photo into a saved
// medium: files written on the background save queue, row inserted on the main thread.
//
// Safe from any thread: the list and the map are guarded by a lock that is never held while a
// record is called, and callers get copies of the list. Each record it makes or first lists gets
// the store as its row writer, held weakly.
class VKDataSource : public std::enable_shared_from_this<VKDataSource>, public VKMediaRowWriter {
public:
    using MediaID = std::int64_t;
    using IDList = std::vector<MediaID>;

    // Made on first use, on whatever thread asks first; opening deletes media whose save never
    // completed, gives media folders without a row their row back (MediaFolderReconciler) and
    // removes the temporaries of uploads that were cut off.
    static std::shared_ptr<VKDataSource> sharedDataSource();

    ~VKDataSource() override;
    VKDataSource(const VKDataSource&) = delete;
    VKDataSource& operator=(const VKDataSource&) = delete;

    // Queries. Lists are newest first; the optional ones are empty for a kind other than a
    // VKMediaFilter or a query that failed.
    IDList getAll();
    IDList getPhotosOnly();
    IDList getVideosOnly();
    std::optional<IDList> getMediaOfType(int kind);
    std::optional<IDList> getAllWithTag(const std::string& text);
    std::optional<IDList> getPhotoWithTag(const std::string& text);
    std::optional<IDList> getVideoWithTag(const std::string& text);
    std::optional<IDList> getMediaWithTagOfType(const std::string& text, int kind);
    // 0 for a kind other than a VKMediaFilter; without a text, every medium of the kind.
    int getMediaCountWithTag(int kind, const std::optional<std::string>& text);
    // Media having every one of the texts.
    std::optional<IDList> getMediaWithTags(const std::vector<std::string>& texts);
    // The record, read from its row the first time; null when there is no row.
    std::shared_ptr<VKMediaBase> getMediaforID(MediaID mediaId);
    // The record when the store holds it already; null otherwise, without reading the row.
    std::shared_ptr<VKMediaBase> heldMediaforID(MediaID mediaId);
    std::shared_ptr<VKMediaBase> objectAtIndex(std::int64_t index);
    std::optional<platform::Image> getImageforID(MediaID mediaId);
    IDList getUnsavedMedias();
    // The highest id in the database, -1 when it has none.
    MediaID getLastPhotoID();
    bool isVideo(MediaID mediaId) override;
    bool isDataValid();
    // Runs many queries (a whole listing) as one read of the database, as
    // VKDatabaseInterface::readInOneTransaction does. The body must not write.
    void readInOneTransaction(const std::function<void()>& body);
    // Each medium's row, location and tags for a listing of many, as
    // VKDatabaseInterface::readListedRows reads them; nothing without a database.
    void readListedRows(const IDList& ids, const std::function<void(VKDatabaseInterface::ListedRow&&)>& take);

    // Tags and locations, as the database answers them.
    std::optional<std::vector<std::string>> getAllTags();
    std::optional<std::vector<std::string>> getAllTagsOfMedia(MediaID mediaId);
    bool addTagToMedia(const std::string& tag, MediaID mediaId);
    bool removeTagForMedia(const std::string& tag, MediaID mediaId);
    bool addTagOnly(const std::string& tag);
    bool removeTagOnly(const std::string& tag);
    // (latitude, longitude); (-1, -1) for none.
    std::pair<double, double> getLocationForMedia(MediaID mediaId);
    bool addLocationForMedia(double latitude, double longitude, MediaID mediaId);

    // Row updates, as the database answers them.
    bool updateSaveStateForMediaWithState(MediaID mediaId, std::int16_t state) override;
    bool upDateStateForMediaWithState(MediaID mediaId, const platform::Data& states) override;
    bool updateInfoForMedia(int code, const VKMediaBase& media) override;
    bool setSizeForPhotoWithIDAndSize(MediaID mediaId, platform::Size size) override;
    bool setDurationForVideo(double duration, MediaID mediaId) override;
    bool setOrientationForVideo(double orientation, MediaID mediaId) override;

    // Creation: a new id, first in the list, the record in the map and its row. A photo made
    // here has no files yet; its creator saves them through the record. A medium whose row could
    // not be written is made all the same, for the next opening to adopt, and the person is told.
    MediaID createAndAddPhoto(const platform::Image& image);
    MediaID createAndAddPhotoWithGeoTag(const platform::Image& image, double latitude, double longitude);
    // A new video with duration 0 (the real one is set once known) and its folder.
    std::shared_ptr<VKVideo> createAndAddVideoWithDuration(double duration);
    std::shared_ptr<VKVideo> createAndAddVideoWithDurationAndwithGeoTag(
        double duration, double latitude, double longitude);
    // A new video whose "original.mov" is a copy of the file (which stays where it is); null,
    // and no medium left behind, when the copy fails.
    std::shared_ptr<VKVideo> createVideoWithURLPath(const std::filesystem::path& movie);

    // The background save, on the save queue: writes "original.jpg", "medium.jpg" and
    // "thumbnail.raw" for a new id, then hands the record to addPhotoInMainThread.
    void createPhotoInBGWithInfo(const BGPhotoInfo& info);
    // On the main thread: inserts its row, marks it saved with its thumbnail, stores location and
    // tags, lists the record, and posts BGSaveCompletedNotification. A save whose files could not
    // be written, or whose row could not be (its folder then waits for the next opening to adopt
    // it), shows the save failure's alert instead of listing anything.
    void addPhotoInMainThread(const BGPhotoInfo& info);

    // Deletion and locking. The row goes before the folder, so an interruption can leave only
    // a folder without a row, which the next opening adopts again (the medium comes back rather than being half gone)
    // or removes; a medium whose row could not be deleted stays whole. Any number of ids may be given.
    bool deleteMediaWithID(MediaID mediaId);
    // True, doing nothing, for an empty list.
    bool deleteMediasInArray(const IDList& ids);
    void removeUnsavedMedias();
    bool lockMediasInArrayWithState(const IDList& ids, bool locked);

    // At termination: lets the queued background saves finish and reach the library, then lets
    // go of the records, the list and the database. The store stays, empty.
    void cleanUp();

private:
    VKDataSource();

    std::shared_ptr<VKDatabaseInterface> database() const;
    void adoptMediaFolders();
    MediaID newMediaID();
    // Makes the store the record's row writer; false while the store is being built, when it
    // has no reference to hand out yet.
    bool adoptRecord(VKMediaBase& record);
    void insertRecord(const std::shared_ptr<VKMediaBase>& record);
    std::vector<std::shared_ptr<VKMediaBase>> recordsFor(const IDList& ids);
    // Drops the media from the list and the map and removes their folders.
    void forgetMedia(const IDList& ids, const std::vector<std::shared_ptr<VKMediaBase>>& records);
    // Hands the outcome of a background save to the main thread; no record means it failed.
    void completeSaveInMainThread(BGPhotoInfo info, MediaID mediaId, std::shared_ptr<VKMediaBase> record);

    mutable std::mutex mutex_;
    IDList mMediaIDs_;
    std::map<MediaID, std::shared_ptr<VKMediaBase>> mMedias_;
    std::shared_ptr<VKDatabaseInterface> mDataBaseInterface_;
    std::shared_ptr<VKKeyGenerator> mKeyGenerator_;
};
