#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

// The work the application asks to finish after it leaves the foreground. Nothing here suspends
// the application, so a task never expires by itself; tests and the simulator can end one with
// expire. Safe from any thread.
class BackgroundTasks {
public:
    static constexpr std::uint32_t InvalidTask = 0;

    static BackgroundTasks& shared();

    std::uint32_t beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    // Ending a task that is not running does nothing.
    void endBackgroundTask(std::uint32_t task);
    std::vector<std::uint32_t> runningTasks() const;
    // Runs the task's expiry handler, as the system does when time runs out.
    void expire(std::uint32_t task);

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::function<void()>> tasks_;
    std::uint32_t nextTask_ = 1;
};

}
