/*
 * Answers VKSharedMedia's questions from the media store on each call. Sharing needs a record that
 * exists, is unlocked, has finished saving and is of the asked kind. Size and duration are read
 * for any record.
 */
#include "Classes/Share/WiFiSharing/VKLibrarySharedMedia.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"

std::shared_ptr<VKMediaBase> VKLibrarySharedMedia::sharedRecord(long mediaID, Kind kind)
{
    auto record = VKDataSource::sharedDataSource()->getMediaforID(mediaID);
    if (!record || record->getLockedState() || record->getMediaState(VKMediaStateSlotSaved) != VKMediaStateDone)
        return nullptr;
    // A record is a video exactly when it is a VKVideo; anything else counts as a photo.
    bool video = std::dynamic_pointer_cast<VKVideo>(record) != nullptr;
    return video == (kind == Kind::Video) ? record : nullptr;
}

std::vector<long> VKLibrarySharedMedia::sharedMediaIDs(Kind kind) const
{
    auto store = VKDataSource::sharedDataSource();
    std::vector<long> shared;
    // The store's photo or video list is filtered, keeping the store's order.
    for (auto id : kind == Kind::Photo ? store->getPhotosOnly() : store->getVideosOnly()) {
        if (sharedRecord(id, kind))
            shared.push_back(id);
    }
    return shared;
}

bool VKLibrarySharedMedia::isShared(long mediaID, Kind kind) const
{
    return sharedRecord(mediaID, kind) != nullptr;
}

VKSharedMedia::Shape VKLibrarySharedMedia::mediaSize(long mediaID) const
{
    auto record = VKDataSource::sharedDataSource()->getMediaforID(mediaID);
    // A missing record gives the (0, 0) shape.
    if (!record)
        return {};
    platform::Size size = record->getSize();
    return { size.width, size.height };
}

double VKLibrarySharedMedia::mediaDuration(long mediaID) const
{
    auto video = std::dynamic_pointer_cast<VKVideo>(VKDataSource::sharedDataSource()->getMediaforID(mediaID));
    // A missing record or a non-video gives 0.
    return video ? video->getDuration() : 0;
}
