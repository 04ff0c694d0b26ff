/*
 * Starts an album write for one medium and marks it synced at once. The mark it had before is
 * remembered, so that a failed write can put it back.
 */
#include "Classes/QuickRoll/AlbumExport.h"

#include "Classes/Model/VKMedia.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/PhotoAlbum.h"

void AlbumExport::exportMedia(const std::shared_ptr<VKMedia>& media, Completion completion)
{
    const std::int16_t before = media->getMediaState(syncedSlot);
    auto finished = [media, before, completion = std::move(completion)](const std::optional<std::string>& error) {
        if (error)
            media->upDateStateTypeWithState(syncedSlot, before);
        if (completion)
            completion(!error);
    };
    if (media->isVideo()) {
        platform::PhotoAlbum::saveVideoAtPathToSavedPhotosAlbum(media->getAbsouluteMediaPath(), std::move(finished));
    } else if (auto image = media->generateImage()) {
        platform::PhotoAlbum::writeImageToSavedPhotosAlbum(*image, std::move(finished));
    } else {
        // With no image, the failure is posted rather than called here. It therefore runs after
        // the synced mark below is set, and its restore is not overwritten.
        platform::RunLoop::current().post([finished = std::move(finished)] { finished("no image"); });
    }
    media->upDateStateTypeWithState(syncedSlot, synced);
}
