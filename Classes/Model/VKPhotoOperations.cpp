/*
 * Runs thumbnail creation for media records on a private operation queue owned by a process-wide
 * singleton. The constructor creates the photo base folder, which is empty until
 * setBaseFoldersUnderDocuments runs, so the base folders must be set first. The destructor cancels
 * queued jobs and then waits for running ones.
 */
#include "Classes/Model/VKPhotoOperations.h"

#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKMediaBase.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Singleton.h"

std::shared_ptr<VKPhotoOperations> VKPhotoOperations::sharedPhotoOperations()
{
    static platform::Singleton<VKPhotoOperations> instance;
    return instance.get([] { return std::shared_ptr<VKPhotoOperations>(new VKPhotoOperations()); });
}

VKPhotoOperations::VKPhotoOperations()
{
    auto photos = VKMediaBase::photoBaseFolder();
    if (!platform::FileManager::isDirectory(photos) && !platform::FileManager::createDirectory(photos))
        platform::log("Creation of Photos Directory Failed.");
}

VKPhotoOperations::~VKPhotoOperations()
{
    // Cancelling first drops the jobs that have not started; waiting then keeps any job from
    // running after the object is gone.
    mOperationQueue_.cancelAllOperations();
    mOperationQueue_.waitUntilAllOperationsAreFinished();
}

void VKPhotoOperations::createThumbNailForPhoto(std::shared_ptr<VKMediaBase> record)
{
    mOperationQueue_.addOperation(
        [record = std::move(record)] { createThumbnail(*record); }, platform::OperationPriority::Low);
}

void VKPhotoOperations::createThumbnail(VKMediaBase& record)
{
    // Claims the slot by moving it from 0 to 1 in one step. A duplicate job, or a thumbnail
    // already made or in progress, therefore returns at once.
    if (!record.upDateStateTypeFromState(VKMediaStateSlotThumbnail, VKMediaStateNone, VKMediaStateInProgress))
        return;
    record.createDirectoryForMedia();
    constexpr platform::Size side { VKRawThumbnailSide, VKRawThumbnailSide };
    // Asks for at least the thumbnail side so a JPEG can be decoded reduced.
    auto image = record.generateImageOfAtLeastSize(side);
    bool written = image
        && record.saveDataAtPath(
            resizedImageDataInterpolationQuality(*image, side, platform::InterpolationQuality::Default),
            record.getAbsouluteThumbnailPath());
    // On failure the slot returns to 0 so a later request can try again; on success the main
    // thread stores the blob and posts ThumbnailCreatedNotif.
    record.upDateStateTypeWithState(VKMediaStateSlotThumbnail, written ? VKMediaStateDone : VKMediaStateNone);
}
