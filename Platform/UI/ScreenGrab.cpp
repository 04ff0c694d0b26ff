#include "Platform/UI/ScreenGrab.h"

#include "Platform/Foundation/Thread.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Display.h"
#include "Platform/UI/Screen.h"

#include <mutex>

namespace platform {

namespace {

std::shared_ptr<const ScreenGrab::Pixels> toHandsetLayout(const Image& frame)
{
    const PixelBuffer& pixels = frame.pixels();
    auto screen = std::make_shared<ScreenGrab::Pixels>();
    screen->width = pixels.width();
    screen->height = pixels.height();
    screen->bgra.resize(static_cast<std::size_t>(screen->width) * screen->height * 4);
    std::uint8_t* to = screen->bgra.data();
    for (int y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* from = pixels.row(y);
        for (int x = 0; x < pixels.width(); ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    }
    return screen;
}

// The latest frame in the handset's layout, made on the first grab of each frame.
class Converted {
public:
    static Converted& shared()
    {
        static Converted converted;
        return converted;
    }

    std::shared_ptr<const ScreenGrab::Pixels> of(const std::shared_ptr<const Image>& frame)
    {
        std::lock_guard lock(mutex_);
        if (frame != source_.lock() || !pixels_) {
            pixels_ = toHandsetLayout(*frame);
            source_ = frame;
        }
        return pixels_;
    }

private:
    std::mutex mutex_;
    std::weak_ptr<const Image> source_;
    std::shared_ptr<const ScreenGrab::Pixels> pixels_;
};

}

std::shared_ptr<const Image> ScreenGrab::frame()
{
    return Display::shared().currentFrame();
}

std::shared_ptr<const ScreenGrab::Pixels> ScreenGrab::grab()
{
    auto frame = ScreenGrab::frame();
    if (!frame)
        return nullptr;
    return Converted::shared().of(frame);
}

std::shared_ptr<const ScreenGrab::Pixels> ScreenGrab::grabNext()
{
    if (Thread::isMainThread())
        return grab();
    auto frame = Display::shared().nextFrame();
    // A main loop too busy to present in time leaves the frame before; one of another scale is of
    // a screen no longer shown, and a recording must not keep it as its first frame.
    if (!frame || frame->scale() != Screen::mainScreen().scale())
        return nullptr;
    return Converted::shared().of(frame);
}

}
