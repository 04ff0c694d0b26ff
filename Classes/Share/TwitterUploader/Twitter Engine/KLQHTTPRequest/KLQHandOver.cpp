/*
 * Runs a call on another thread's run loop and blocks until it has run or has been given up. Call
 * is the state shared by the waiting thread, the posted closure and the stop hook: Pending becomes
 * Running and then Done, or becomes Dropped while still Pending. The wait wakes whenever that
 * state changes, and at least once a second to see whether the loop has ended.
 */
#include "KLQHandOver.h"

#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// How often the wait looks whether the caller's thread is gone: its loop drops the call unseen.
constexpr auto endedLoopCheck = std::chrono::seconds(1);

struct Call {
    enum class State { Pending, Running, Done, Dropped };

    // False when the call was given up on before its turn came.
    bool begin()
    {
        std::lock_guard lock(mutex);
        if (state != State::Pending)
            return false;
        state = State::Running;
        return true;
    }
    void finish()
    {
        {
            std::lock_guard lock(mutex);
            state = State::Done;
        }
        changed.notify_all();
    }
    // Only a call not yet begun can be dropped; a running one is left to finish and be waited for.
    void drop()
    {
        {
            std::lock_guard lock(mutex);
            if (state == State::Pending)
                state = State::Dropped;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Pending;
};

}

void KLQHandOver::performAndWait(
    const std::shared_ptr<platform::RunLoop>& loop, std::function<void()> call, platform::HTTPCancellation& stop)
{
    if (loop->isCurrent()) {
        call();
        return;
    }
    // Shared, because the posted closure and the stop hook may outlive this function; a closure
    // that runs after a drop finds the state changed and returns without calling.
    auto handed = std::make_shared<Call>();
    const int stopId = stop.attach([handed] { handed->drop(); });
    loop->post([handed, call = std::move(call)] {
        if (!handed->begin())
            return;
        call();
        handed->finish();
    });
    {
        std::unique_lock lock(handed->mutex);
        for (;;) {
            // Checked under the same lock begin takes, so a call cannot begin after it has been
            // marked dropped here.
            if (handed->state == Call::State::Pending && loop->hasEnded())
                handed->state = Call::State::Dropped;
            if (handed->state == Call::State::Done || handed->state == Call::State::Dropped)
                break;
            // A loop that has ended never runs the closure, so nothing would notify; the
            // one-second wake-up catches that case.
            handed->changed.wait_for(lock, endedLoopCheck);
        }
    }
    stop.detach(stopId);
}
