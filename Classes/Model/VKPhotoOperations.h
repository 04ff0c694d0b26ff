#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <memory>

class VKMediaBase;

// The media records' queue for raw thumbnails made on demand: as wide as the machine, every job
// at low priority, each record's own lock guarding its slot and files.
class VKPhotoOperations {
public:
    // Made on first use; making it creates the photo base folder when it is missing.
    static std::shared_ptr<VKPhotoOperations> sharedPhotoOperations();
    // Drops the waiting jobs and waits for the running ones, so none outlives the queue.
    ~VKPhotoOperations();
    VKPhotoOperations(const VKPhotoOperations&) = delete;
    VKPhotoOperations& operator=(const VKPhotoOperations&) = delete;

    void createThumbNailForPhoto(std::shared_ptr<VKMediaBase> record);
    // On a queue thread: writes the record's "thumbnail.raw" from its full-size picture unless
    // slot 2 already says one is written or under way. A picture that cannot be read puts the
    // slot back to 0, so a later request tries again.
    static void createThumbnail(VKMediaBase& record);

private:
    VKPhotoOperations();

    platform::OperationQueue mOperationQueue_;
};
