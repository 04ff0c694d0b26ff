#include "Platform/UI/Display.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/UI/Animator.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/DisplayLink.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

using RealClock = std::chrono::steady_clock;

// A recording thread waits this long for the next refresh at most: a main loop that is busy, or
// that waits for the recording itself, leaves it the last frame rather than stall the recording.
constexpr auto MainLoopPatience = std::chrono::milliseconds(250);
// On a virtual clock the refresh comes when the main thread moves the time to it, and is waited
// for however long a busy machine takes, so that what a test records does not depend on the
// machine's speed; this only keeps a main loop that never turns from stalling a recording for good.
constexpr auto MainLoopWatchdog = std::chrono::seconds(10);

}

Display& Display::shared()
{
    static Display* display = [] {
        Singletons::registerReset(&Display::reset);
        GLLayer::setPresentObserver([] { Display::shared().contentDidMove(); });
        return new Display();
    }();
    return *display;
}

void Display::reset()
{
    auto& display = shared();
    std::lock_guard lock(display.mutex_);
    display.scheduledOn_.reset();
    display.lastFrame_.reset();
    display.lastPresent_ = {};
    display.moving_ = false;
}

void Display::setNeedsPresent()
{
    std::lock_guard lock(mutex_);
    if (auto loop = scheduledOn_.lock(); loop && !loop->hasEnded())
        return;
    scheduleLocked();
}

void Display::scheduleLocked()
{
    auto& main = RunLoop::main();
    scheduledOn_ = main.handle();
    const double sinceLast = Clock::seconds(Clock::now() - lastPresent_);
    const double wait = std::clamp(DisplayLink::refreshInterval - sinceLast, 0.0, DisplayLink::refreshInterval);
    scheduledAt_ = Clock::now() + Clock::duration(wait);
    main.postAfter(wait, [this] { presentIfScheduled(); });
}

void Display::contentDidMove()
{
    moving_ = true;
}

bool Display::isPresentScheduled() const
{
    auto loop = scheduledOn_.lock();
    return loop && !loop->hasEnded();
}

void Display::presentIfScheduled()
{
    {
        std::lock_guard lock(mutex_);
        if (scheduledOn_.expired())
            return;
        scheduledOn_.reset();
    }
    present();
}

void Display::present()
{
    auto frame = Compositor::renderKeyWindow();
    const bool animating = Animator::shared().hasRunningAnimations();
    std::lock_guard lock(mutex_);
    // Composing draws views and lays them out; what that changed is in this frame already.
    scheduledOn_.reset();
    if (!frame)
        return;
    lastFrame_ = std::make_shared<const Image>(std::move(*frame));
    lastPresent_ = Clock::now();
    ++frameNumber_;
    moving_ = animating;
    presented_.notify_all();
}

std::shared_ptr<const Image> Display::nextFrame()
{
    std::unique_lock lock(mutex_);
    const auto asked = frameNumber_;
    if (!isPresentScheduled())
        scheduleLocked();
    const auto refresh = scheduledAt_;
    const auto realEnd = RealClock::now() + (Clock::isVirtual() ? MainLoopWatchdog : MainLoopPatience);
    lock.unlock();
    // First the refresh's time (sleeping on the clock, which a test moves), then its composition.
    Clock::waitUntil(refresh, realEnd);
    lock.lock();
    presented_.wait_until(lock, realEnd, [&] { return frameNumber_ > asked; });
    return lastFrame_;
}

std::shared_ptr<const Image> Display::currentFrame()
{
    const bool main = Thread::isMainThread();
    {
        std::lock_guard lock(mutex_);
        const bool stale = (moving_ || (main && Animator::shared().hasRunningAnimations()))
            && Clock::seconds(Clock::now() - lastPresent_) >= DisplayLink::refreshInterval;
        // Views changed since: the screen keeps the last frame until their refresh. A frame of
        // another scale is of another screen (tests change it between cases).
        const bool fresh = lastFrame_ && lastFrame_->scale() == Screen::mainScreen().scale()
            && (!stale || isPresentScheduled());
        if (fresh)
            return lastFrame_;
        if (!main) {
            if (!isPresentScheduled())
                scheduleLocked();
            return lastFrame_;
        }
    }
    present();
    return lastFrame();
}

std::shared_ptr<const Image> Display::lastFrame() const
{
    std::lock_guard lock(mutex_);
    return lastFrame_;
}

std::uint64_t Display::frameNumber() const
{
    std::lock_guard lock(mutex_);
    return frameNumber_;
}

}
