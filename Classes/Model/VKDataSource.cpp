/*
 * The media store: a process-wide singleton that keeps a newest-first list of media ids and a
 * cache of records by id, in front of a VKDatabaseInterface that holds the rows. Construction
 * lists the ids, deletes unsaved rows, adopts folders that have no row, and clears upload
 * leftovers. Most reads fetch the database pointer under mutex_ and call it outside the lock.
 * Background saves write files off the main thread and finish in addPhotoInMainThread, which
 * writes the row, inserts the record and posts BGSaveCompletedNotification. After cleanUp drops
 * the database, its callers fall back to empty, zero or false answers.
 */
#include "Classes/Model/VKDataSource.h"

#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/MediaFolderReconciler.h"
#include "Classes/Model/MediaLibraryFiles.h"
#include "Classes/Model/PhotoVideoMapping.h"
#include "Classes/Model/SaveFailureAlert.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKKeyGenerator.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>

using platform::Image;
using platform::Value;

namespace {

// How long termination waits for completions of background saves to reach the main thread.
constexpr double completionTimeout = 5.0;

// Gives the number stored under `key`, or `otherwise` when it is absent or not a number; latitude
// and longitude use -1.
double infoNumber(const BGPhotoInfo& info, std::string_view key, double otherwise)
{
    auto number = bgPhotoInfoValue<Value>(info, key);
    return number && number->isNumber() ? number->doubleValue() : otherwise;
}

// The database names every id of a list in one expression, which SQLite refuses beyond 1000
// terms; longer lists go in batches.
constexpr std::size_t idsPerStatement = 500;

// For example, 1200 ids give the batches [0,500), [500,1000) and [1000,1200); an empty list gives
// no batches.
std::vector<VKDataSource::IDList> inBatches(const VKDataSource::IDList& ids)
{
    std::vector<VKDataSource::IDList> batches;
    for (std::size_t first = 0; first < ids.size(); first += idsPerStatement)
        batches.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(first),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + idsPerStatement)));
    return batches;
}

// A row that could not be deleted keeps its files. Without a working database there is no row
// to keep them for.
bool rowsStay(const std::shared_ptr<VKDatabaseInterface>& db, bool deleted)
{
    return !deleted && db && db->isDatabaseValid();
}

// Runs what other threads have already handed to the main thread, such as the completions of
// background saves, without waiting for anything posted later.
void deliverCallsPostedToMainThread()
{
    // The marker flag is shared rather than on the stack, so a marker still queued when runUntil
    // gives up at completionTimeout touches only memory it holds itself.
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    platform::RunLoop::main().post([delivered] { *delivered = true; });
    platform::RunLoop::main().runUntil([&] { return delivered->load(); }, completionTimeout);
}

}

std::shared_ptr<VKDataSource> VKDataSource::sharedDataSource()
{
    static platform::Singleton<VKDataSource> instance;
    // The constructor is private, so the factory lambda builds the store with new.
    return instance.get([] { return std::shared_ptr<VKDataSource>(new VKDataSource()); });
}

VKDataSource::VKDataSource()
    : mDataBaseInterface_(std::make_shared<VKDatabaseInterface>(PhotoVideoMapping::shared()))
{
    auto documents = platform::Paths::documentsDirectory();
    // The base folders are set before any record builds a path beneath them.
    VKMediaBase::setBaseFoldersUnderDocuments(documents);
    // listed is the negation of getAll's result, so it is true when getAll returned false or zero.
    bool listed = !mDataBaseInterface_->getAll(mMediaIDs_);
    // During construction, weak_from_this is still empty, so the records this reads are not
    // cached.
    removeUnsavedMedias();
    // A busy database means another process has this library open; its folders and uploads
    // may be under way, so they are left to the next opening that has the database.
    if (listed && mDataBaseInterface_->isDatabaseValid()) {
        adoptMediaFolders();
        removeUploadLeftovers(documents);
    }
    mKeyGenerator_ = std::make_shared<VKKeyGenerator>(*this);
}

VKDataSource::~VKDataSource() = default;

// A folder without a row is a medium whose row never was written or was lost with the database;
// it comes back when its full-size file is readable. The list stays newest first.
void VKDataSource::adoptMediaFolders()
{
    // reconcile is given the known ids and returns the ids of the folders it adopted.
    auto adopted = MediaFolderReconciler(*mDataBaseInterface_).reconcile(mMediaIDs_);
    if (adopted.empty())
        return;
    mMediaIDs_.insert(mMediaIDs_.end(), adopted.begin(), adopted.end());
    // The adopted ids are appended, then the whole list is sorted in descending order; for
    // example, [9,5] plus [7] becomes [9,7,5].
    std::sort(mMediaIDs_.begin(), mMediaIDs_.end(), std::greater<>());
}

std::shared_ptr<VKDatabaseInterface> VKDataSource::database() const
{
    // Callers get their own shared_ptr, which keeps the database alive even if cleanUp resets the
    // member meanwhile.
    std::lock_guard lock(mutex_);
    return mDataBaseInterface_;
}

// The database is asked outside the store's lock: a caller reading in one transaction holds the
// database's lock and then takes the store's, so the two must never be taken the other way round.
VKDataSource::IDList VKDataSource::getAll()
{
    std::shared_ptr<VKDatabaseInterface> db;
    {
        std::lock_guard lock(mutex_);
        // A non-empty list is the cached answer. With no database, the empty list is returned as
        // it is.
        if (!mMediaIDs_.empty() || !mDataBaseInterface_)
            return mMediaIDs_;
        db = mDataBaseInterface_;
    }
    IDList loaded;
    db->getAll(loaded);
    std::lock_guard lock(mutex_);
    // If another thread filled the list while this one was reading, that list wins and `loaded` is
    // dropped.
    if (mMediaIDs_.empty())
        mMediaIDs_ = std::move(loaded);
    return mMediaIDs_;
}

void VKDataSource::readInOneTransaction(const std::function<void()>& body)
{
    // With no database, the body still runs, just without a transaction.
    if (auto db = database())
        db->readInOneTransaction(body);
    else
        body();
}

void VKDataSource::readListedRows(const IDList& ids, const std::function<void(VKDatabaseInterface::ListedRow&&)>& take)
{
    if (auto db = database())
        db->readListedRows(ids, take);
}

VKDataSource::IDList VKDataSource::getPhotosOnly()
{
    IDList ids;
    if (auto db = database())
        db->getAllPhotoIDs(ids);
    return ids;
}

VKDataSource::IDList VKDataSource::getVideosOnly()
{
    IDList ids;
    if (auto db = database())
        db->getAllVideoIDs(ids);
    return ids;
}

std::optional<VKDataSource::IDList> VKDataSource::getMediaOfType(int kind)
{
    // An unknown kind gives nullopt, which callers can tell apart from an empty list.
    switch (kind) {
    case VKMediaFilterAll:
        return getAll();
    case VKMediaFilterPhotos:
        return getPhotosOnly();
    case VKMediaFilterVideos:
        return getVideosOnly();
    default:
        return std::nullopt;
    }
}

std::optional<VKDataSource::IDList> VKDataSource::getAllWithTag(const std::string& text)
{
    auto db = database();
    return db ? db->getMediaWithTag(text) : std::nullopt;
}

std::optional<VKDataSource::IDList> VKDataSource::getPhotoWithTag(const std::string& text)
{
    auto db = database();
    return db ? db->getPhotoWithTag(text) : std::nullopt;
}

std::optional<VKDataSource::IDList> VKDataSource::getVideoWithTag(const std::string& text)
{
    auto db = database();
    return db ? db->getVideoWithTag(text) : std::nullopt;
}

std::optional<VKDataSource::IDList> VKDataSource::getMediaWithTagOfType(const std::string& text, int kind)
{
    switch (kind) {
    case VKMediaFilterAll:
        return getAllWithTag(text);
    case VKMediaFilterPhotos:
        return getPhotoWithTag(text);
    case VKMediaFilterVideos:
        return getVideoWithTag(text);
    default:
        return std::nullopt;
    }
}

int VKDataSource::getMediaCountWithTag(int kind, const std::optional<std::string>& text)
{
    auto db = database();
    if (!db)
        return 0;
    // An unknown kind counts as 0, the same as having no database.
    switch (kind) {
    case VKMediaFilterAll:
        return db->getMediaCountWithTag(text);
    case VKMediaFilterPhotos:
        return db->getPhotoCountWithTag(text);
    case VKMediaFilterVideos:
        return db->getVideoCountWithTag(text);
    default:
        return 0;
    }
}

std::optional<VKDataSource::IDList> VKDataSource::getMediaWithTags(const std::vector<std::string>& texts)
{
    auto db = database();
    return db ? db->getMediaWithTags(texts) : std::nullopt;
}

std::shared_ptr<VKMediaBase> VKDataSource::getMediaforID(MediaID mediaId)
{
    std::shared_ptr<VKDatabaseInterface> db;
    {
        std::lock_guard lock(mutex_);
        // A cached record is returned without touching the database.
        if (auto found = mMedias_.find(mediaId); found != mMedias_.end())
            return found->second;
        db = mDataBaseInterface_;
    }
    // The database is read outside the lock, the same way as in getAll.
    auto record = db ? db->getMediaWithId(mediaId) : nullptr;
    if (!record)
        return nullptr;
    // Records read while the store is being built serve only its clean-up: they are not kept, as
    // they could not write their rows.
    if (!adoptRecord(*record))
        return record;
    std::lock_guard lock(mutex_);
    // Another thread may have read the same row meanwhile; everyone gets the first record.
    return mMedias_.try_emplace(mediaId, record).first->second;
}

std::shared_ptr<VKMediaBase> VKDataSource::heldMediaforID(MediaID mediaId)
{
    std::lock_guard lock(mutex_);
    auto found = mMedias_.find(mediaId);
    return found != mMedias_.end() ? found->second : nullptr;
}

std::shared_ptr<VKMediaBase> VKDataSource::objectAtIndex(std::int64_t index)
{
    MediaID mediaId = 0;
    {
        std::lock_guard lock(mutex_);
        // A negative or too-large index gives null; ssize makes the comparison signed.
        if (index < 0 || index >= std::ssize(mMediaIDs_))
            return nullptr;
        // Only the id is taken under the lock, because getMediaforID takes the lock itself and
        // reads the database.
        mediaId = mMediaIDs_[static_cast<std::size_t>(index)];
    }
    return getMediaforID(mediaId);
}

std::optional<Image> VKDataSource::getImageforID(MediaID mediaId)
{
    auto record = getMediaforID(mediaId);
    return record ? record->generateImage() : std::nullopt;
}

VKDataSource::IDList VKDataSource::getUnsavedMedias()
{
    IDList ids;
    if (auto db = database())
        db->getUnsavedPhotoIDs(ids);
    return ids;
}

VKDataSource::MediaID VKDataSource::getLastPhotoID()
{
    auto db = database();
    // Returns -1 when there is no database.
    return db ? db->getLastPhotoID() : -1;
}

bool VKDataSource::isVideo(MediaID mediaId)
{
    auto db = database();
    return db && db->isVideo(mediaId);
}

bool VKDataSource::isDataValid()
{
    auto db = database();
    return db && db->isDatabaseValid();
}

std::optional<std::vector<std::string>> VKDataSource::getAllTags()
{
    auto db = database();
    return db ? db->getAllTags() : std::nullopt;
}

std::optional<std::vector<std::string>> VKDataSource::getAllTagsOfMedia(MediaID mediaId)
{
    auto db = database();
    return db ? db->getAllTagsOfMedia(mediaId) : std::nullopt;
}

bool VKDataSource::addTagToMedia(const std::string& tag, MediaID mediaId)
{
    auto db = database();
    return db && db->addTagToMedia(tag, mediaId);
}

bool VKDataSource::removeTagForMedia(const std::string& tag, MediaID mediaId)
{
    auto db = database();
    return db && db->removeTagForMedia(tag, mediaId);
}

bool VKDataSource::addTagOnly(const std::string& tag)
{
    auto db = database();
    return db && db->addTagOnly(tag);
}

bool VKDataSource::removeTagOnly(const std::string& tag)
{
    auto db = database();
    return db && db->removeTagOnly(tag);
}

std::pair<double, double> VKDataSource::getLocationForMedia(MediaID mediaId)
{
    auto db = database();
    // Returns (-1, -1) when there is no database.
    return db ? db->getLocationForMedia(mediaId) : std::pair(-1.0, -1.0);
}

bool VKDataSource::addLocationForMedia(double latitude, double longitude, MediaID mediaId)
{
    auto db = database();
    return db && db->addLocationForMedia(latitude, longitude, mediaId);
}

bool VKDataSource::updateSaveStateForMediaWithState(MediaID mediaId, std::int16_t state)
{
    auto db = database();
    return db && db->updateSaveStateForMediaWithState(mediaId, state);
}

bool VKDataSource::upDateStateForMediaWithState(MediaID mediaId, const platform::Data& states)
{
    auto db = database();
    return db && db->upDateStateForMediaWithState(mediaId, states);
}

bool VKDataSource::updateInfoForMedia(int code, const VKMediaBase& media)
{
    auto db = database();
    return db && db->updateInfoForMedia(code, media);
}

bool VKDataSource::setSizeForPhotoWithIDAndSize(MediaID mediaId, platform::Size size)
{
    auto db = database();
    return db && db->setSizeForPhotoWithIDAndSize(mediaId, size);
}

bool VKDataSource::setDurationForVideo(double duration, MediaID mediaId)
{
    auto db = database();
    return db && db->setDurationForVideo(duration, mediaId);
}

bool VKDataSource::setOrientationForVideo(double orientation, MediaID mediaId)
{
    auto db = database();
    // The orientation is truncated to an int, so 90.7 becomes 90.
    return db && db->setOrientationForVideo(static_cast<int>(orientation), mediaId);
}

VKDataSource::MediaID VKDataSource::newMediaID()
{
    std::shared_ptr<VKKeyGenerator> generator;
    {
        std::lock_guard lock(mutex_);
        generator = mKeyGenerator_;
    }
    // The generator is called outside the lock, holding its own copy of the pointer.
    return generator->getUniqueID();
}

bool VKDataSource::adoptRecord(VKMediaBase& record)
{
    // weak_from_this stays empty until sharedDataSource's shared_ptr owns the store. Until then, a
    // record gets an empty writer and this returns false.
    std::weak_ptr<VKMediaRowWriter> writer = weak_from_this();
    record.setRowWriter(writer);
    return !writer.expired();
}

// Called once the medium's row and folder are complete: another thread that takes the id from the
// list (to lock, tag or delete it) finds everything in place, and its changes are not undone.
void VKDataSource::insertRecord(const std::shared_ptr<VKMediaBase>& record)
{
    auto mediaId = record->getPrimaryID();
    std::lock_guard lock(mutex_);
    // New ids go to the front of the list, where the newest belong; operator[] then replaces any
    // cached record with the same id.
    mMediaIDs_.insert(mMediaIDs_.begin(), mediaId);
    mMedias_[mediaId] = record;
}

VKDataSource::MediaID VKDataSource::createAndAddPhoto(const Image& image)
{
    auto photo = VKPhoto::initWithUIImage(image);
    adoptRecord(*photo);
    // The record takes the resolution index from the current settings, as bounded by
    // VKSettingValues.
    photo->setResolutionIndex(
        static_cast<std::int16_t>(VKSettingValues::boundedInteger(VKSettingsKeys::ResolutionIndex)));
    auto mediaId = newMediaID();
    photo->setID(mediaId);
    // A photo whose row is refused is still made: its folder is adopted by the next opening that
    // can write the database.
    if (auto db = database(); db && !db->addPhoto(*photo))
        SaveFailureAlert::show(SaveFailureAlert::Failure::PhotoNotRecorded);
    insertRecord(photo);
    return mediaId;
}

VKDataSource::MediaID VKDataSource::createAndAddPhotoWithGeoTag(const Image& image, double latitude, double longitude)
{
    auto mediaId = createAndAddPhoto(image);
    // The location is written after createAndAddPhoto has written the row; its result is not
    // checked.
    addLocationForMedia(latitude, longitude, mediaId);
    return mediaId;
}

std::shared_ptr<VKVideo> VKDataSource::createAndAddVideoWithDuration(double)
{
    auto video = VKVideo::initWithDuration(0.0);
    adoptRecord(*video);
    video->setID(newMediaID());
    if (auto db = database(); db && !db->addVideo(*video))
        SaveFailureAlert::show(SaveFailureAlert::Failure::VideoNotRecorded);
    // The folder is created after the row is written and before the id appears in the list.
    video->createDirectoryForMedia();
    insertRecord(video);
    return video;
}

std::shared_ptr<VKVideo> VKDataSource::createAndAddVideoWithDurationAndwithGeoTag(
    double duration, double latitude, double longitude)
{
    auto video = createAndAddVideoWithDuration(duration);
    addLocationForMedia(latitude, longitude, video->getPrimaryID());
    return video;
}

std::shared_ptr<VKVideo> VKDataSource::createVideoWithURLPath(const std::filesystem::path& movie)
{
    auto video = createAndAddVideoWithDuration(0.0);
    // If the copy fails, the new video's row and folder are deleted and null is returned; on
    // success, the file is already complete when saveMedia runs.
    if (!copyFileAtomically(movie, video->getAbsouluteMediaPath())) {
        deleteMediaWithID(video->getPrimaryID());
        return nullptr;
    }
    video->saveMedia();
    return video;
}

void VKDataSource::createPhotoInBGWithInfo(const BGPhotoInfo& info)
{
    auto captured = bgPhotoInfoValue<Image>(info, BGPhotoImageKey);
    auto resolution = bgPhotoInfoValue<Value>(info, BGPhotoResolutionKey);
    auto cameraJPEG = bgPhotoInfoValue<platform::Data>(info, BGPhotoImageDataKey);
    std::optional<std::int16_t> index;
    if (resolution)
        index = resolution->shortValue();

    std::optional<Image> image;
    if (captured)
        image = *captured;
    // Index 0 gives a quarter of each side and index 1 half; for example, 4032x3024 at index 0
    // becomes 1008x756. Any other index keeps the full size.
    if (image && (index == 0 || index == 1)) {
        double divisor = index == 0 ? 4.0 : 2.0;
        auto size = image->size();
        image = resizedImageInterpolationQuality(
            *image, { size.width / divisor, size.height / divisor }, platform::InterpolationQuality::Default);
    }

    // An id is taken even without an image, so the completion always carries one.
    auto mediaId = newMediaID();
    if (!image) {
        // With no image, the completion carries no record, and the main thread shows
        // FilesNotWritten.
        completeSaveInMainThread(info, mediaId, nullptr);
        return;
    }
    auto photo = VKPhoto::initWithUIImage(*image);
    adoptRecord(*photo);
    photo->setID(mediaId);
    // At index 2 with the camera's JPEG present, the camera's own bytes are kept as the original;
    // otherwise the image itself is encoded.
    bool saved = cameraJPEG && index == 2 ? photo->saveOriginalImageDataInBG(*cameraJPEG)
                                          : photo->saveOriginalImageInBG(*image);
    saved = saved && photo->saveMediumImage(*image);
    // The thumbnail is made from the medium file read back, bounded by VKRawThumbnailSide. Each
    // step runs only if every earlier one succeeded.
    auto medium = saved
        ? VKMediaBase::readImage(photo->getMediumImagePath(), { VKRawThumbnailSide, VKRawThumbnailSide })
        : std::nullopt;
    saved = medium && photo->saveThumbImageInBG(*medium);
    if (!saved) {
        platform::log("Failed to write the image");
        // A failed save removes its folder, so no partly written folder is adopted later.
        photo->removeDirectoryForMedia();
    }
    completeSaveInMainThread(info, mediaId, saved ? photo : nullptr);
}

void VKDataSource::completeSaveInMainThread(BGPhotoInfo info, MediaID mediaId, std::shared_ptr<VKMediaBase> record)
{
    // info arrives as a copy, so the id and the photo can be added here for the main thread.
    info[std::string(BGPhotoIDKey)] = Value::fromLong(mediaId);
    if (auto photo = std::dynamic_pointer_cast<VKPhoto>(record))
        info[std::string(BGPhotoKey)] = photo;
    // The store is captured weakly, so the closure does not keep it alive; if the store is gone,
    // nothing runs.
    platform::performOnMainThread([store = weak_from_this(), info = std::move(info)] {
        if (auto strong = store.lock())
            strong->addPhotoInMainThread(info);
    });
}

void VKDataSource::addPhotoInMainThread(const BGPhotoInfo& info)
{
    auto record = bgPhotoInfoValue<std::shared_ptr<VKPhoto>>(info, BGPhotoKey);
    auto photo = record ? *record : nullptr;
    auto db = database();
    // With no database after cleanUp, the files are removed. With no photo, the files were never
    // written. If the row is refused, the folder stays for adoption. Otherwise, the medium is
    // recorded.
    if (photo && !db) {
        // The store was cleaned up: no row can hold these files any more.
        photo->removeDirectoryForMedia();
    } else if (!photo) {
        SaveFailureAlert::show(SaveFailureAlert::Failure::FilesNotWritten);
    } else if (!db->addPhoto(*photo)) {
        // The folder stays whole: the next opening that can write the database adopts it.
        SaveFailureAlert::show(SaveFailureAlert::Failure::PhotoNotRecorded);
    } else {
        auto mediaId = photo->getPrimaryID();
        photo->upDateStateTypeWithState(VKMediaStateSlotSaved, VKMediaStateDone);
        photo->upDateStateTypeWithState(VKMediaStateSlotThumbnail, VKMediaStateDone);
        // A missing latitude or longitude is stored as -1.
        db->addLocationForMedia(
            infoNumber(info, BGPhotoGLLatitudeKey, -1), infoNumber(info, BGPhotoGLLongitudeKey, -1), mediaId);
        if (auto tags = bgPhotoInfoValue<std::vector<std::string>>(info, BGPhotoTagsKey)) {
            for (const auto& tag : *tags)
                db->addTagToMedia(tag, mediaId);
        }
        // The record enters the list only once its row, location and tags are all written.
        insertRecord(photo);
    }
    // This is posted in every branch, so VKBGOperations counts each completed save down once.
    platform::NotificationCenter::defaultCenter().post(BGSaveCompletedNotification, this);
}

bool VKDataSource::deleteMediaWithID(MediaID mediaId)
{
    // Records are gathered before the row is removed, because getMediaforID reads from the
    // database and could not find them afterwards.
    auto records = recordsFor({ mediaId });
    auto db = database();
    if (!rowsStay(db, db && db->removePhoto(mediaId)))
        forgetMedia({ mediaId }, records);
    return true;
}

bool VKDataSource::deleteMediasInArray(const IDList& ids)
{
    auto db = database();
    for (const auto& batch : inBatches(ids)) {
        // Each batch gathers its records before its rows are removed, for the same reason as
        // deleteMediaWithID.
        auto records = recordsFor(batch);
        if (!rowsStay(db, db && db->removePhotos(batch)))
            forgetMedia(batch, records);
    }
    return true;
}

std::vector<std::shared_ptr<VKMediaBase>> VKDataSource::recordsFor(const IDList& ids)
{
    std::vector<std::shared_ptr<VKMediaBase>> records;
    for (auto mediaId : ids) {
        // An id with no record is skipped here, but forgetMedia still removes it from the list.
        if (auto record = getMediaforID(mediaId))
            records.push_back(record);
    }
    return records;
}

void VKDataSource::forgetMedia(const IDList& ids, const std::vector<std::shared_ptr<VKMediaBase>>& records)
{
    {
        std::lock_guard lock(mutex_);
        // A set keeps each list entry's lookup logarithmic, and duplicate ids collapse.
        std::set<MediaID> doomed(ids.begin(), ids.end());
        std::erase_if(mMediaIDs_, [&](MediaID mediaId) { return doomed.contains(mediaId); });
        for (auto mediaId : ids)
            mMedias_.erase(mediaId);
    }
    // Folders are removed after the lock is released, using the records gathered earlier.
    for (const auto& record : records)
        record->removeDirectoryForMedia();
}

void VKDataSource::removeUnsavedMedias()
{
    // Only the database's unsaved photo ids are deleted here.
    auto unsaved = getUnsavedMedias();
    if (!unsaved.empty())
        deleteMediasInArray(unsaved);
}

bool VKDataSource::lockMediasInArrayWithState(const IDList& ids, bool locked)
{
    // The records are updated before the rows, so a reader sees the new flag at once.
    auto records = recordsFor(ids);
    for (const auto& record : records)
        record->setLocked(locked);
    auto db = database();
    // With no database the answer is false; an empty list is passed to the database as a single
    // call.
    if (!db || ids.empty())
        return db && db->lockMediasInArrayWithState(ids, locked);
    bool written = true;
    for (const auto& batch : inBatches(ids))
        written = db->lockMediasInArrayWithState(batch, locked) && written;
    // A record locked or unlocked by another thread meanwhile may have written its row before
    // these batches did; its own flag is the newer one.
    for (const auto& record : records) {
        if (bool flag = record->getLockedState(); flag != locked)
            record->setLockedState(flag);
    }
    return written;
}

void VKDataSource::cleanUp()
{
    // Once the queue has drained, each save's completion has been posted to the main thread.
    VKBGOperations::sharedPhotoOperations()->finishPendingSaves();
    // Only on the main thread can those completions be run now. Any that run later find no
    // database, and addPhotoInMainThread then removes their files.
    if (platform::Thread::isMainThread())
        deliverCallsPostedToMainThread();
    std::lock_guard lock(mutex_);
    mMedias_.clear();
    mMediaIDs_.clear();
    // From here on, database() gives null and every method that takes it uses its fallback answer.
    mDataBaseInterface_.reset();
}
