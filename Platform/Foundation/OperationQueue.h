#pragma once

#include "Platform/Foundation/Operation.h"

#include <functional>
#include <memory>

namespace platform {

// Runs operations on threads of their own, at most maxConcurrentOperationCount at once (by
// default as many as the machine has cores), the highest priority first and, among equals, in
// the order they were added; so a queue of width 1 runs its jobs one after the other in order.
// Each job's thread has its own run loop for the job to turn. A job the system gives no thread
// waits for a running one to end; with none running it ends cancelled, never having run.
//
// Destroying the queue neither cancels nor waits: the jobs still on it run on.
class OperationQueue {
public:
    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::shared_ptr<Operation> operation);
    void addOperation(std::function<void()> work, OperationPriority priority = OperationPriority::Normal);

    // Jobs waiting or running.
    int operationCount() const;
    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    // A suspended queue starts no more jobs; those running carry on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Cancels every job on the queue; waiting ones leave it without running.
    void cancelAllOperations();
    // Blocks the caller until the queue is empty (for ever while suspended with jobs waiting).
    void waitUntilAllOperationsAreFinished();

private:
    struct State;
    static void startJobs(const std::shared_ptr<State>& state);
    static void runJob(std::shared_ptr<State> state, std::shared_ptr<Operation> operation);

    std::shared_ptr<State> state_;
};

}
