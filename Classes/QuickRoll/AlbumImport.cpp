/*
 * Turns an image-picker result into a library medium. A pick typed as an image that carries its
 * original picture takes the photo path; otherwise any pick with a media URL takes the movie path.
 * Each path returns the new id with its kind, or none.
 */
#include "Classes/QuickRoll/AlbumImport.h"

#include "Classes/Model/LibraryPhotoImport.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKVideo.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/MoviePlayerController.h"

#include <string>

std::optional<AlbumImport::Imported> AlbumImport::importPickedMedia(const platform::MediaInfo& info)
{
    const auto* type = platform::mediaInfoValue<std::string>(info, platform::ImagePickerMediaTypeKey);
    const auto* picture = platform::mediaInfoValue<platform::Image>(info, platform::ImagePickerOriginalImageKey);
    // The picture check comes first. A pick with a URL that lacks the image type or the picture
    // goes on to the movie path.
    if (type && *type == platform::ImageMediaType && picture)
        return importPicture(*picture);
    if (const auto* movie = platform::mediaInfoValue<std::filesystem::path>(info, platform::ImagePickerMediaURLKey))
        return importMovie(*movie);
    return std::nullopt;
}

std::optional<AlbumImport::Imported> AlbumImport::importPicture(const platform::Image& picture)
{
    auto mediaId = LibraryPhotoImport::addPhotoWithFiles(picture);
    if (!mediaId)
        return std::nullopt;
    return Imported { *mediaId, false };
}

std::optional<AlbumImport::Imported> AlbumImport::importMovie(const std::filesystem::path& movie)
{
    const platform::MoviePlayerController player(movie);
    const auto firstFrame = player.thumbnailImageAtTime(0.0);
    const auto duration = player.duration();
    // The frame and the duration are both read before any row exists, so an unreadable movie
    // leaves nothing to clean up.
    if (!firstFrame || !duration)
        return std::nullopt;
    auto store = VKDataSource::sharedDataSource();
    auto video = store->createVideoWithURLPath(movie);
    if (!video)
        return std::nullopt;
    // If either image write fails, the row just created is deleted, so no video is left without
    // its images.
    if (!video->saveMediumImage(*firstFrame) || !video->saveThumbImage(*firstFrame)) {
        store->deleteMediaWithID(video->mPrimaryId());
        return std::nullopt;
    }
    // The duration is set only once both images are saved.
    video->setDuration(*duration);
    return Imported { video->mPrimaryId(), true };
}
