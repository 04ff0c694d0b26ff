#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/Image.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {

class RunLoop;

// The handset's display, and what a screen grab reads. After a view changes (its geometry or look,
// the tree, a picture) the key window with the status bar is composed and presented at the next
// refresh of the 60 Hz screen; changes made since are not on the screen until then. Pictures that
// move by themselves (a running animation, a GL view's presents) are composed when someone looks
// (currentFrame), at most once a refresh: a frame nobody looks at is never composed, so a test or
// a screen with a live preview does not pay for a composition per frame.
class Display {
public:
    static Display& shared();
    // Forgets the last frame (tests start from a dark screen).
    static void reset();

    // A view changed. Safe from any thread; a burst of changes gives one composition.
    void setNeedsPresent();
    // A GL view presented. Safe from any thread.
    void contentDidMove();
    // Composes and presents now, on the main thread; does nothing without a key window.
    void present();
    // What the screen shows: the last presented frame, composed afresh when it is a refresh old
    // and only moving pictures have changed since. On the main thread a screen never presented is
    // composed at once; another thread gets the last frame and asks the main thread for the next
    // one. Null when nothing could be composed.
    std::shared_ptr<const Image> currentFrame();
    // The first frame presented after the call, for a thread that records the screen and must not
    // take one frame twice: it asks the main loop for a refresh and waits for it, a quarter of a
    // second at most (then the last frame); on a virtual clock it sleeps on the clock until the
    // refresh is due and then waits for it, however long. Not on the main thread, which would
    // wait for itself.
    std::shared_ptr<const Image> nextFrame();
    // The last frame presented, as it is. Safe from any thread.
    std::shared_ptr<const Image> lastFrame() const;
    // How many frames have been presented, to tell one from the next. Safe from any thread.
    std::uint64_t frameNumber() const;

private:
    Display() = default;
    void presentIfScheduled();
    bool isPresentScheduled() const;
    // Posts a present to the main loop within a refresh of the last; the caller holds the mutex.
    void scheduleLocked();

    mutable std::mutex mutex_;
    // The loop the coming refresh was posted to; a loop that ended dropped it.
    std::weak_ptr<RunLoop> scheduledOn_;
    Clock::TimePoint scheduledAt_ {};
    Clock::TimePoint lastPresent_ {};
    std::shared_ptr<const Image> lastFrame_;
    std::uint64_t frameNumber_ = 0;
    std::condition_variable presented_;
    // Moving pictures changed since the last present, or an animation was running then.
    std::atomic<bool> moving_ = false;
};

}
