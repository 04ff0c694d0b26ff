/*
 * Converts between database rows and the model's records. recordForRow builds a VKVideo or a
 * VKPhoto from the row's isVideo flag, then copies the fields both kinds share. The rowFor methods
 * go the other way: rowForMedia fills in the id and lock for both kinds, and rowForVideo adds the
 * video-only fields on top.
 */
#include "Classes/Model/PhotoVideoMapping.h"

#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"

const PhotoVideoMapping& PhotoVideoMapping::shared()
{
    // This function-local static is built once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const PhotoVideoMapping mapping;
    return mapping;
}

std::shared_ptr<VKMediaBase> PhotoVideoMapping::recordForRow(const MediaRow& row) const
{
    std::shared_ptr<VKMediaBase> record;
    if (row.isVideo) {
        auto video = VKVideo::initFromDataBaseWithDuration(row.duration);
        // The field only: the value comes from this very row, so there is nothing to write back.
        video->setMVideoOrientation(row.orientation);
        record = video;
    } else {
        record = VKPhoto::initWithDataBase();
    }
    // The shared fields are set after the kind-specific construction; a row without states passes
    // null.
    record->setID(row.mediaId);
    record->setLocked(row.locked);
    record->setStates(row.states ? &*row.states : nullptr);
    record->setSavedState(row.saveState);
    record->setSize(row.size);
    return record;
}

MediaRow PhotoVideoMapping::rowForPhoto(const VKPhoto& photo) const
{
    // A photo's row needs nothing beyond the common id and lock.
    return rowForMedia(photo);
}

MediaRow PhotoVideoMapping::rowForVideo(const VKVideo& video) const
{
    auto row = rowForMedia(video);
    // Setting isVideo makes recordForRow read the row back as a VKVideo, along with its duration
    // and orientation.
    row.isVideo = true;
    row.duration = video.getDuration();
    row.orientation = video.getOrientation();
    return row;
}

MediaRow PhotoVideoMapping::rowForMedia(const VKMediaBase& media) const
{
    MediaRow row;
    row.mediaId = media.getPrimaryID();
    row.locked = media.getLockedState();
    return row;
}

std::filesystem::path PhotoVideoMapping::photoBaseFolder() const
{
    return VKMediaBase::photoBaseFolder();
}

std::filesystem::path PhotoVideoMapping::videoBaseFolder() const
{
    return VKMediaBase::videoBaseFolder();
}
