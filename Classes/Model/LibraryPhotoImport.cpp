/*
 * Adds an outside picture to the library as a new photo and writes its original, medium and
 * thumbnail files, deleting that new medium again when any file cannot be written.
 */
#include "Classes/Model/LibraryPhotoImport.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"

std::optional<std::int64_t> LibraryPhotoImport::addPhotoWithFiles(const platform::Image& picture)
{
    auto store = VKDataSource::sharedDataSource();
    const auto mediaId = store->createAndAddPhoto(picture);
    auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(mediaId));
    if (!photo || !photo->saveOriginalImage(picture) || !photo->saveMediumImage(picture)
        || !photo->saveThumbImage(picture)) {
        store->deleteMediaWithID(mediaId);
        return std::nullopt;
    }
    return mediaId;
}
