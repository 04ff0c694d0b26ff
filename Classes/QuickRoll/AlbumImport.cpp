#include "Classes/QuickRoll/AlbumImport.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/MoviePlayerController.h"

#include <string>

std::optional<AlbumImport::Imported> AlbumImport::importPickedMedia(const platform::MediaInfo& info)
{
    const auto* type = platform::mediaInfoValue<std::string>(info, platform::ImagePickerMediaTypeKey);
    const auto* picture = platform::mediaInfoValue<platform::Image>(info, platform::ImagePickerOriginalImageKey);
    if (type && *type == platform::ImageMediaType && picture)
        return importPicture(*picture);
    if (const auto* movie = platform::mediaInfoValue<std::filesystem::path>(info, platform::ImagePickerMediaURLKey))
        return importMovie(*movie);
    return std::nullopt;
}

// The photo's files are written here rather than left to the screen it opens in, so that a
// photo whose editing is cancelled is still a whole medium.
std::optional<AlbumImport::Imported> AlbumImport::importPicture(const platform::Image& picture)
{
    auto store = VKDataSource::sharedDataSource();
    const auto mediaId = store->createAndAddPhoto(picture);
    auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(mediaId));
    if (!photo || !photo->saveOriginalImage(picture) || !photo->saveMediumImage(picture)
        || !photo->saveThumbImage(picture)) {
        store->deleteMediaWithID(mediaId);
        return std::nullopt;
    }
    return Imported { mediaId, false };
}

std::optional<AlbumImport::Imported> AlbumImport::importMovie(const std::filesystem::path& movie)
{
    const platform::MoviePlayerController player(movie);
    const auto firstFrame = player.thumbnailImageAtTime(0.0);
    const auto duration = player.duration();
    if (!firstFrame || !duration)
        return std::nullopt;
    auto store = VKDataSource::sharedDataSource();
    auto video = store->createVideoWithURLPath(movie);
    if (!video)
        return std::nullopt;
    if (!video->saveMediumImage(*firstFrame) || !video->saveThumbImage(*firstFrame)) {
        store->deleteMediaWithID(video->mPrimaryId());
        return std::nullopt;
    }
    video->setDuration(*duration);
    return Imported { video->mPrimaryId(), true };
}
