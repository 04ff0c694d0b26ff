#include "Classes/Model/MediaFolderReconciler.h"

#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/MediaLibraryFiles.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Platform/Foundation/FileManager.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

using platform::FileManager;
using platform::Image;
using platform::Size;

namespace {

std::mutex readerMutex;
MediaFolderReconciler::FirstFrameReader firstFrameReader;

std::optional<Image> movieFirstFrame(const std::filesystem::path& movie)
{
    MediaFolderReconciler::FirstFrameReader reader;
    {
        std::lock_guard lock(readerMutex);
        reader = firstFrameReader;
    }
    return reader ? reader(movie) : std::nullopt;
}

bool hasMovieReader()
{
    std::lock_guard lock(readerMutex);
    return static_cast<bool>(firstFrameReader);
}

bool isNonEmptyFile(const std::filesystem::path& path)
{
    auto size = FileManager::fileSize(path);
    return size && *size > 0;
}

// The picture a medium image is made from: the photo decoded, or the movie's first frame.
std::optional<Image> fullSizePicture(VKMediaBase& record, bool video)
{
    auto original = record.getAbsouluteMediaPath();
    return video ? movieFirstFrame(original) : VKMediaBase::readImage(original);
}

// Whether the full-size file can be read, without decoding more than needed.
bool isReadable(VKMediaBase& record, bool video)
{
    auto original = record.getAbsouluteMediaPath();
    if (!video)
        return VKMediaBase::readImageSize(original).has_value();
    return hasMovieReader() ? movieFirstFrame(original).has_value() : isNonEmptyFile(original);
}

}

void MediaFolderReconciler::setFirstFrameReader(FirstFrameReader reader)
{
    std::lock_guard lock(readerMutex);
    firstFrameReader = std::move(reader);
}

MediaFolderReconciler::MediaFolderReconciler(VKDatabaseInterface& database)
    : database_(database)
{
}

std::vector<MediaFolderReconciler::MediaID> MediaFolderReconciler::reconcile(const std::vector<MediaID>& listed)
{
    // The listing hands the ids over newest first, so they are searched where they are: a copy of
    // a large library's ids costs as much again in fresh memory as the search itself.
    std::vector<MediaID> sorted;
    if (!std::is_sorted(listed.begin(), listed.end(), std::greater<>())) {
        sorted = listed;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
    }
    const auto& rows = sorted.empty() ? listed : sorted;
    bool locked = VKLockPassword::isSet();
    std::vector<MediaFolderRow> adopted;
    std::set<MediaID> taken;
    for (bool video : { false, true }) {
        auto base = video ? VKMediaBase::videoBaseFolder() : VKMediaBase::photoBaseFolder();
        auto hasRow = [&](MediaID mediaId) {
            return std::binary_search(rows.begin(), rows.end(), mediaId, std::greater<>());
        };
        for (const auto& [mediaId, name] : mediaFolders(base, hasRow)) {
            // A second folder of the same id, in the other base folder, waits: one id, one row.
            if (taken.contains(mediaId))
                continue;
            if (auto size = adopt(mediaId, video)) {
                adopted.push_back({ mediaId, video, locked, *size });
                taken.insert(mediaId);
            } else {
                FileManager::removeItem(base / name);
            }
        }
    }
    if (adopted.empty() || !database_.addMediaFromFolders(adopted))
        return {};
    std::vector<MediaID> ids;
    for (const auto& row : adopted)
        ids.push_back(row.mediaId);
    return ids;
}

std::optional<Size> MediaFolderReconciler::adopt(MediaID mediaId, bool video)
{
    std::shared_ptr<VKMediaBase> record;
    if (video)
        record = VKVideo::initFromDataBaseWithDuration(0.0);
    else
        record = VKPhoto::initWithDataBase();
    record->setID(mediaId);
    if (!isReadable(*record, video))
        return std::nullopt;
    auto mediumPath = record->getMediumImagePath();
    auto size = VKMediaBase::readImageSize(mediumPath);
    if (!size) {
        auto picture = fullSizePicture(*record, video);
        if (picture && record->saveMediumImageAtPath(*picture, mediumPath))
            size = VKMediaBase::readImageSize(mediumPath);
    }
    auto thumbnailPath = record->getAbsouluteThumbnailPath();
    if (size && FileManager::fileSize(thumbnailPath) != VKRawThumbnailLength) {
        if (auto medium = VKMediaBase::readImage(mediumPath, { VKRawThumbnailSide, VKRawThumbnailSide }))
            (void)record->saveThumbImageAtPath(*medium, thumbnailPath); // Without it the browser shows a blank.
    }
    return size.value_or(Size {});
}
