#pragma once

#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Foundation/OperationQueue.h"

#include <memory>
#include <string_view>

// Posted on the main thread, with the queue as the object, each time a background save has
// completed and the pending count went down.
inline constexpr std::string_view BGUpdateBadgeUINotification = "BGUpdateBadgeUINotification";

// The camera's serial queue of background photo saves and the process-wide count of saves
// queued and not yet completed (what the camera's badge shows). A save counts as completed
// when the media store posts BGSaveCompletedNotification for it on the main thread.
class VKBGOperations {
public:
    static std::shared_ptr<VKBGOperations> sharedPhotoOperations();
    // Lets every queued save run to its end first, so that none outlives the queue.
    ~VKBGOperations();
    VKBGOperations(const VKBGOperations&) = delete;
    VKBGOperations& operator=(const VKBGOperations&) = delete;

    static int pendingBackgroundSaveCount();

    // Counts the save, then queues it; it runs after every save queued before it.
    void addOperationToQ(std::shared_ptr<platform::Operation> operation);
    // Counts one save down and tells the badge.
    void backgroundSaveCompleted();

    // A paused queue keeps its saves waiting (and counted); the one running carries on.
    void pauseOperationQ();
    void resumeOperationQ();
    bool isOperationQPaused() const;
    // Saves waiting or running on the queue.
    int operationQueueCount() const;

    // Resumes the queue and waits until every save on it has run; their completions are then
    // on their way to the main thread. For termination, before the store lets its contents go.
    void finishPendingSaves();

private:
    VKBGOperations();
    void addOperationToInternalQ(std::shared_ptr<platform::Operation> operation);
    int internalOperationQCount() const;

    platform::OperationQueue mOperationQueue_;
    platform::NotificationToken saveCompletedObserver_;
};
