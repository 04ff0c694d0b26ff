#include "Platform/UI/ScreenGrab.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/DisplayLink.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

// A worker gives up on a main loop that does not answer in this many real seconds.
constexpr auto MainLoopPatience = std::chrono::seconds(5);

// The key window's picture placed on a black screen and turned into the handset's byte order.
std::shared_ptr<const ScreenGrab::Pixels> composeScreen()
{
    auto window = Application::shared().keyWindow();
    if (!window)
        return nullptr;
    const double scale = Screen::mainScreen().scale();
    auto image = Compositor::renderView(*window, scale);
    if (!image)
        return nullptr;
    auto screen = std::make_shared<ScreenGrab::Pixels>();
    const Rect bounds = Screen::mainScreen().bounds();
    screen->width = static_cast<int>(std::lround(bounds.size.width * scale));
    screen->height = static_cast<int>(std::lround(bounds.size.height * scale));
    screen->bgra.assign(static_cast<std::size_t>(screen->width) * screen->height * 4, 0);
    for (std::size_t at = 3; at < screen->bgra.size(); at += 4)
        screen->bgra[at] = 255;
    const Rect frame = window->frame();
    const int left = static_cast<int>(std::lround(frame.minX() * scale));
    const int top = static_cast<int>(std::lround(frame.minY() * scale));
    const PixelBuffer& pixels = image->pixels();
    for (int y = std::max(0, -top); y < pixels.height() && y + top < screen->height; ++y) {
        const std::uint8_t* from = pixels.row(y);
        std::uint8_t* to = screen->bgra.data() + (static_cast<std::size_t>(y + top) * screen->width) * 4;
        for (int x = std::max(0, -left); x < pixels.width() && x + left < screen->width; ++x) {
            const std::uint8_t* source = from + x * 4;
            std::uint8_t* target = to + (x + left) * 4;
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
    }
    return screen;
}

// What the workers waiting for a screen share: compositions are numbered as they start, and a
// request is answered by the first one numbered above the count when it asked.
class Requests {
public:
    static Requests& shared()
    {
        static Requests requests;
        return requests;
    }

    std::shared_ptr<const ScreenGrab::Pixels> await()
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t wanted = started_ + 1;
        if (!scheduled_)
            schedule();
        if (!answered_.wait_for(lock, MainLoopPatience, [&] { return finished_ >= wanted; })) {
            // The main loop dropped or is holding the call; the next request asks again.
            scheduled_ = false;
            return nullptr;
        }
        return latest_;
    }

private:
    // At most one composition a display refresh, counted from when the last one started.
    void schedule()
    {
        scheduled_ = true;
        const double sinceLast = Clock::seconds(Clock::now() - lastStart_);
        const double delay = std::clamp(DisplayLink::refreshInterval - sinceLast, 0.0, DisplayLink::refreshInterval);
        RunLoop::main().postAfter(delay, [this] { compose(); });
    }

    void compose()
    {
        std::uint64_t number = 0;
        {
            std::lock_guard lock(mutex_);
            scheduled_ = false;
            number = ++started_;
            lastStart_ = Clock::now();
        }
        auto screen = composeScreen();
        std::lock_guard lock(mutex_);
        latest_ = std::move(screen);
        finished_ = std::max(finished_, number);
        answered_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable answered_;
    bool scheduled_ = false;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
    Clock::TimePoint lastStart_ {};
    std::shared_ptr<const ScreenGrab::Pixels> latest_;
};

}

std::shared_ptr<const ScreenGrab::Pixels> ScreenGrab::grab()
{
    if (Thread::isMainThread())
        return composeScreen();
    return Requests::shared().await();
}

}
