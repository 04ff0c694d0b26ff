#include "Platform/UI/ScreenGrab.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Display.h"
#include "Platform/UI/DisplayLink.h"
#include "Platform/UI/View.h"

#include "UIFixture.h"

#include <array>
#include <thread>

using namespace platform;

namespace {

using BGRA = std::array<int, 4>;

BGRA pixelAt(const ScreenGrab::Pixels& screen, int x, int y)
{
    const std::uint8_t* p = screen.bgra.data() + (static_cast<std::size_t>(y) * screen.width + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}

class ScreenGrabTest : public UIFixture {
protected:
    ~ScreenGrabTest() override { Device::current().setScreenScale(1.0); }

    // Lets the display refresh, so that what the test changed is on screen.
    void refresh() { runFor(DisplayLink::refreshInterval * 2); }

    // Grabs from `count` worker threads at once. A grab off the main thread takes the frame on
    // the screen without waiting for the main loop, which stands still meanwhile: however slowly
    // the workers start, the screen they grab is the one of this turn.
    std::vector<std::shared_ptr<const ScreenGrab::Pixels>> grabFromWorkers(int count)
    {
        std::vector<std::shared_ptr<const ScreenGrab::Pixels>> screens(static_cast<std::size_t>(count));
        std::vector<std::thread> workers;
        for (int index = 0; index < count; ++index)
            workers.emplace_back([&, index] { screens[static_cast<std::size_t>(index)] = ScreenGrab::grab(); });
        for (auto& worker : workers)
            worker.join();
        return screens;
    }
};

TEST_F(ScreenGrabTest, WholeScreenInTheHandsetsByteOrderAtEachScale)
{
    auto marker = View::create({ 10, 20, 30, 40 });
    marker->setBackgroundColor(Color { 1, 0, 0, 1 });
    window->addSubview(marker);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Device::current().setScreenScale(scale);
        window->setNeedsDisplay();
        refresh();
        auto screen = grabFromWorkers(1).front();
        ASSERT_TRUE(screen);
        const auto s = [scale](int points) { return static_cast<int>(points * scale); };
        EXPECT_EQ(screen->width, s(320));
        EXPECT_EQ(screen->height, s(480));
        EXPECT_EQ(screen->bgra.size(), static_cast<std::size_t>(s(320) * s(480) * 4));
        EXPECT_EQ(pixelAt(*screen, s(10), s(20)), (BGRA { 0, 0, 255, 255 }));
        EXPECT_EQ(pixelAt(*screen, s(40) - 1, s(60) - 1), (BGRA { 0, 0, 255, 255 }));
        EXPECT_EQ(pixelAt(*screen, s(40), s(20)), (BGRA { 0, 0, 0, 255 }));
        EXPECT_EQ(pixelAt(*screen, s(10), s(60)), (BGRA { 0, 0, 0, 255 }));
        EXPECT_EQ(pixelAt(*screen, s(320) - 1, s(480) - 1), (BGRA { 0, 0, 0, 255 }));
    }
}

TEST_F(ScreenGrabTest, IsTheFramePresentedLastEvenAfterTheTreeHasChanged)
{
    auto marker = View::create({ 0, 0, 320, 480 });
    marker->setBackgroundColor(Color { 0, 1, 0, 1 });
    window->addSubview(marker);
    refresh();
    const auto presented = Display::shared().frameNumber();

    // Shown in this turn of the loop: not on the screen until the display refreshes.
    marker->setBackgroundColor(Color { 0, 0, 1, 1 });
    auto mainGrab = ScreenGrab::grab();
    ASSERT_TRUE(mainGrab);
    EXPECT_EQ(pixelAt(*mainGrab, 5, 5), (BGRA { 0, 255, 0, 255 }));
    for (const auto& screen : grabFromWorkers(3)) {
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen.get(), mainGrab.get()); // one conversion a frame
    }

    refresh();
    EXPECT_EQ(Display::shared().frameNumber(), presented + 1);
    auto blue = ScreenGrab::grab();
    EXPECT_EQ(pixelAt(*blue, 5, 5), (BGRA { 255, 0, 0, 255 }));
    // With nothing changing the display rests.
    refresh();
    EXPECT_EQ(Display::shared().frameNumber(), presented + 1);
}

TEST_F(ScreenGrabTest, AScreenNeverPresentedIsComposedOnTheMainThreadOnly)
{
    std::shared_ptr<const ScreenGrab::Pixels> fromWorker;
    std::thread([&] { fromWorker = ScreenGrab::grab(); }).join();
    EXPECT_FALSE(fromWorker);
    auto screen = ScreenGrab::grab();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width, 320);
    Application::shared().setKeyWindow(nullptr);
    Display::reset();
    EXPECT_FALSE(ScreenGrab::grab());
}

}
