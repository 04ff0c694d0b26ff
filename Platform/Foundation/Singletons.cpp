/*
 * Keeps a process-wide list of teardown calls under a mutex. resetAll copies the list and runs the
 * copies newest first, without the lock held.
 */
#include "Platform/Foundation/Singletons.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::function<void()>> resets;
};

Registry& registry()
{
    // Allocated and never freed, so the registry stays usable while static objects are destroyed
    // at exit.
    static auto* instance = new Registry;
    return *instance;
}

}

void Singletons::registerReset(std::function<void()> reset)
{
    auto& known = registry();
    std::lock_guard lock(known.mutex);
    known.resets.push_back(std::move(reset));
}

void Singletons::resetAll()
{
    std::vector<std::function<void()>> resets;
    {
        auto& known = registry();
        std::lock_guard lock(known.mutex);
        resets = known.resets;
    }
    // Outside the lock: a singleton going away may make another for the first time.
    for (auto reset = resets.rbegin(); reset != resets.rend(); ++reset)
        (*reset)();
}

}
