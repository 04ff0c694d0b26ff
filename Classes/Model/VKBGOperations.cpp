/*
 * Holds one serial queue of background photo saves and a file-level atomic count of the saves
 * still pending. addOperationToQ raises the count before queuing. The constructor subscribes to
 * BGSaveCompletedNotification, and each delivery lowers the count and posts
 * BGUpdateBadgeUINotification so the badge can redraw. Pausing suspends the queue.
 * finishPendingSaves resumes the queue and blocks until it drains; the destructor does the same
 * after removing its observer.
 */
#include "Classes/Model/VKBGOperations.h"

#include "Classes/Model/VKDataSource.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Singleton.h"

#include <atomic>

namespace {

// Raised on the thread that queues a save, lowered on the main thread.
std::atomic<int> pendingCount = 0;

}

std::shared_ptr<VKBGOperations> VKBGOperations::sharedPhotoOperations()
{
    static platform::Singleton<VKBGOperations> instance;
    // The constructor is private, so the factory lambda builds the instance with new rather than
    // make_shared.
    return instance.get([] { return std::shared_ptr<VKBGOperations>(new VKBGOperations()); });
}

VKBGOperations::VKBGOperations()
{
    // The count is a file-level static rather than a member, so each new queue starts it from
    // zero.
    pendingCount = 0;
    // With at most one operation running at a time, saves run strictly in the order they were
    // queued.
    mOperationQueue_.setMaxConcurrentOperationCount(1);
    // The observer captures the raw `this`; the destructor removes it before waiting, so no
    // delivery reaches a destroyed queue.
    saveCompletedObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        BGSaveCompletedNotification, nullptr, [this](const platform::Notification&) { backgroundSaveCompleted(); });
}

VKBGOperations::~VKBGOperations()
{
    saveCompletedObserver_.remove();
    finishPendingSaves();
}

int VKBGOperations::pendingBackgroundSaveCount()
{
    return pendingCount.load();
}

void VKBGOperations::addOperationToQ(std::shared_ptr<platform::Operation> operation)
{
    // The count goes up before the save can run, so a completion that arrives quickly never takes
    // the count below zero.
    ++pendingCount;
    addOperationToInternalQ(std::move(operation));
}

void VKBGOperations::addOperationToInternalQ(std::shared_ptr<platform::Operation> operation)
{
    mOperationQueue_.addOperation(std::move(operation));
}

void VKBGOperations::backgroundSaveCompleted()
{
    --pendingCount;
    platform::NotificationCenter::defaultCenter().post(BGUpdateBadgeUINotification, this);
}

void VKBGOperations::pauseOperationQ()
{
    mOperationQueue_.setSuspended(true);
}

void VKBGOperations::resumeOperationQ()
{
    mOperationQueue_.setSuspended(false);
}

bool VKBGOperations::isOperationQPaused() const
{
    return mOperationQueue_.isSuspended();
}

int VKBGOperations::operationQueueCount() const
{
    return internalOperationQCount();
}

int VKBGOperations::internalOperationQCount() const
{
    return mOperationQueue_.operationCount();
}

void VKBGOperations::finishPendingSaves()
{
    // Resumes first, so a paused queue cannot leave the wait blocked.
    resumeOperationQ();
    mOperationQueue_.waitUntilAllOperationsAreFinished();
}
