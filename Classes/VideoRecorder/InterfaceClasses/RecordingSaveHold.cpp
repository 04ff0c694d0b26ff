#include "Classes/VideoRecorder/InterfaceClasses/RecordingSaveHold.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    // Stage ends let through while held: one per step, taken by the first saving to get there.
    std::uint64_t permits = 0;
    int waiting = 0;
};

// Never destroyed: a saving thread may still wait on it while the process exits.
Gate& gate()
{
    static auto* instance = new Gate;
    return *instance;
}

}

void RecordingSaveHold::hold()
{
    std::lock_guard lock(gate().mutex);
    gate().held = true;
}

void RecordingSaveHold::step()
{
    {
        std::lock_guard lock(gate().mutex);
        ++gate().permits;
    }
    gate().changed.notify_all();
}

void RecordingSaveHold::release()
{
    {
        std::lock_guard lock(gate().mutex);
        gate().held = false;
        gate().permits = 0;
    }
    gate().changed.notify_all();
}

bool RecordingSaveHold::isHeld()
{
    std::lock_guard lock(gate().mutex);
    return gate().held;
}

int RecordingSaveHold::waitingCount()
{
    std::lock_guard lock(gate().mutex);
    return gate().waiting;
}

void RecordingSaveHold::waitAtStageEnd()
{
    auto& shared = gate();
    std::unique_lock lock(shared.mutex);
    ++shared.waiting;
    shared.changed.wait(lock, [&] { return !shared.held || shared.permits > 0; });
    --shared.waiting;
    if (shared.held)
        --shared.permits;
}
