/*
 * Keeps jobs in a shared State and starts each on a detached thread through startJobs, which moves
 * the best-placed waiting jobs to running while the width allows. Each change that can free a slot
 * (adding, widening, resuming, a job ending) calls startJobs again. Threads hold the State, not
 * the queue, so the State outlives the queue; waiters sleep on its condition variable until both
 * lists are empty.
 */
#include "Platform/Foundation/OperationQueue.h"

#include "Platform/Foundation/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct OperationQueue::State {
    struct Waiting {
        unsigned long long sequence;
        std::shared_ptr<Operation> operation;
    };

    // The job to start next: the highest priority, then the earliest added.
    std::vector<Waiting>::iterator next()
    {
        // Orders a before b when its priority is higher, or equal and added earlier; with High (4)
        // added as sequence 5 and Normal (0) as sequence 2, the High job comes first.
        return std::min_element(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
            auto first = a.operation->queuePriority(), second = b.operation->queuePriority();
            return first != second ? first > second : a.sequence < b.sequence;
        });
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Waiting> waiting;
    unsigned long long nextSequence = 0;
    std::vector<std::shared_ptr<Operation>> running;
    // hardware_concurrency may report 0, so the default width is at least 1.
    int maxConcurrent = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool suspended = false;
};

OperationQueue::OperationQueue()
    : state_(std::make_shared<State>())
{
}

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(std::shared_ptr<Operation> operation)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.push_back({ state_->nextSequence++, std::move(operation) });
    }
    startJobs(state_);
}

void OperationQueue::addOperation(std::function<void()> work, OperationPriority priority)
{
    auto operation = std::make_shared<Operation>(std::move(work));
    operation->setQueuePriority(priority);
    addOperation(std::move(operation));
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->waiting.size() + state_->running.size());
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(state_->mutex);
        // Counts below 1 are raised to 1, so a count of 0 or less still lets one job run at a
        // time.
        state_->maxConcurrent = std::max(1, count);
    }
    startJobs(state_);
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->suspended = suspended;
    }
    startJobs(state_);
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(state_->mutex);
    return state_->suspended;
}

void OperationQueue::cancelAllOperations()
{
    std::vector<State::Waiting> dropped;
    {
        std::lock_guard lock(state_->mutex);
        // Swapping empties the waiting list under the lock; the dropped jobs are then finished
        // outside it, so their start() runs without holding the queue's mutex.
        dropped.swap(state_->waiting);
        for (auto& operation : state_->running)
            operation->cancel();
    }
    // Cancelled before it started, start() only marks each one finished.
    for (auto& job : dropped) {
        job.operation->cancel();
        job.operation->start();
    }
    // Wakes waitUntilAllOperationsAreFinished, since the waiting list may now be empty.
    state_->changed.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->waiting.empty() && state_->running.empty(); });
}

void OperationQueue::startJobs(const std::shared_ptr<State>& state)
{
    std::vector<std::shared_ptr<Operation>> refused;
    {
        std::lock_guard lock(state->mutex);
        while (!state->suspended && std::ssize(state->running) < state->maxConcurrent && !state->waiting.empty()) {
            auto next = state->next();
            auto operation = next->operation;
            if (Thread::detach([state, operation] { runJob(state, operation); })) {
                state->running.push_back(std::move(operation));
            } else if (!state->running.empty()) {
                // Tried again when a running job ends and gives its thread back.
                break;
            } else {
                // Nothing would try again: the job ends cancelled, which its owner can see.
                refused.push_back(std::move(operation));
            }
            // The break above skips this, so a job that got no thread stays waiting.
            state->waiting.erase(next);
        }
    }
    if (refused.empty())
        return;
    for (auto& operation : refused) {
        operation->cancel();
        operation->start();
    }
    state->changed.notify_all();
}

void OperationQueue::runJob(std::shared_ptr<State> state, std::shared_ptr<Operation> operation)
{
    // start() runs outside the mutex, so other calls on the queue are not blocked for the job's
    // length.
    operation->start();
    {
        std::lock_guard lock(state->mutex);
        std::erase(state->running, operation);
    }
    // Drops this thread's reference to the job before waiters are woken and the next jobs start.
    operation.reset();
    state->changed.notify_all();
    startJobs(state);
}

}
