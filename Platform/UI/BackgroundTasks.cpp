/*
 * Keeps the application's background tasks by number, each with its expiry handler, behind one
 * mutex.
 */
#include "Platform/UI/BackgroundTasks.h"

#include "Platform/Foundation/Singleton.h"

namespace platform {

BackgroundTasks& BackgroundTasks::shared()
{
    static Singleton<BackgroundTasks> instance;
    return instance.reference([] { return std::make_shared<BackgroundTasks>(); });
}

std::uint32_t BackgroundTasks::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    // Numbers start at 1 and rise by one per task.
    const std::uint32_t task = nextTask_++;
    tasks_[task] = std::move(handler);
    return task;
}

void BackgroundTasks::endBackgroundTask(std::uint32_t task)
{
    std::lock_guard lock(mutex_);
    tasks_.erase(task);
}

std::vector<std::uint32_t> BackgroundTasks::runningTasks() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> running;
    // The map's order makes the list ascending.
    for (const auto& [task, handler] : tasks_)
        running.push_back(task);
    return running;
}

void BackgroundTasks::expire(std::uint32_t task)
{
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        auto found = tasks_.find(task);
        if (found == tasks_.end())
            return;
        // The handler is copied and run outside the lock, so it can call endBackgroundTask without
        // deadlocking. Expiring does not end the task.
        handler = found->second;
    }
    if (handler)
        handler();
}

}
