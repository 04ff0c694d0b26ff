/*
 * Renders the key window through the compositor and samples the RGB colour at a point, after
 * converting it to pixels. The window is painted red, so any colour that is not red at the top of
 * the screen was drawn by the status bar. Each test sets the bar's style and visibility through
 * the shared application. The destructor restores a screen scale of 1 because the scale is
 * device-wide state that other tests share.
 */
#include "Platform/UI/StatusBar.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Compositor.h"

#include "UIFixture.h"

#include <array>

using namespace platform;

namespace {

using Pixel = std::array<int, 3>;

Pixel pixelAt(const Image& image, double x, double y)
{
    // Points are multiplied by the image scale. At scale 2, the point (60, 10) reads pixel column
    // 120, row 20.
    const int column = static_cast<int>(x * image.scale());
    const std::uint8_t* p = image.pixels().row(static_cast<int>(y * image.scale())) + column * 4;
    return { p[0], p[1], p[2] };
}

class StatusBarTest : public UIFixture {
protected:
    StatusBarTest() { window->setBackgroundColor(Color { 1, 0, 0, 1 }); }
    ~StatusBarTest() override { Device::current().setScreenScale(1.0); }

    Image screen()
    {
        auto image = Compositor::renderKeyWindow();
        EXPECT_TRUE(image);
        return *image;
    }
};

TEST_F(StatusBarTest, EachStyleIsDrawnOverTheTopOfTheWindowWhileShown)
{
    struct Case {
        StatusBarStyle style;
        Pixel band; // a plain spot of the bar, left of the clock
        Pixel ink; // the battery's fill
    };
    const Case cases[] = {
        { StatusBarStyle::Default, { 184, 184, 184 }, { 0, 0, 0 } },
        { StatusBarStyle::BlackOpaque, { 0, 0, 0 }, { 255, 255, 255 } },
        { StatusBarStyle::BlackTranslucent, { 128, 0, 0 }, { 255, 255, 255 } }, // the red shows through
    };
    // Each style is checked at both scales, because the bar must be drawn again at the pixel size
    // of each scale.
    for (double scale : { 1.0, 2.0 }) {
        Device::current().setScreenScale(scale);
        for (const auto& test : cases) {
            SCOPED_TRACE(std::to_string(scale) + " style " + std::to_string(static_cast<int>(test.style)));
            auto& application = Application::shared();
            application.setStatusBarStyle(test.style);
            application.setStatusBarHidden(true);
            Image image = screen();
            // While the bar is hidden, the window's red shows at the top.
            EXPECT_EQ(pixelAt(image, 60, 10), (Pixel { 255, 0, 0 }));

            application.setStatusBarHidden(false);
            application.statusBar()->setNeedsDisplay(); // drawn again at the new scale
            image = screen();
            EXPECT_EQ(image.pixelWidth(), static_cast<int>(320 * scale));
            for (int channel = 0; channel < 3; ++channel) {
                // A tolerance of 2 allows for rounding when colours are blended.
                EXPECT_NEAR(pixelAt(image, 60, 10)[channel], test.band[channel], 2);
                EXPECT_NEAR(pixelAt(image, 305, 10)[channel], test.ink[channel], 2);
            }
            EXPECT_EQ(pixelAt(image, 60, 21), (Pixel { 255, 0, 0 })); // 20 points high
        }
    }
}

TEST_F(StatusBarTest, HidingAnimatedFadesAndTheActivityMarkShowsBesideTheSignal)
{
    auto& application = Application::shared();
    application.setStatusBarStyle(StatusBarStyle::BlackOpaque);
    application.setStatusBarHidden(false);
    EXPECT_EQ(pixelAt(screen(), 42, 10), (Pixel { 0, 0, 0 }));
    application.setNetworkActivityIndicatorVisible(true);
    // The activity spinner appears near x 42, where there was only black band before.
    EXPECT_GT(pixelAt(screen(), 42, 10)[0], 100); // the spinner's leading spoke

    application.setStatusBarHidden(true, StatusBarAnimation::Fade);
    // The hidden state changes at once, even though the fade is still running.
    EXPECT_TRUE(application.isStatusBarHidden());
    runFor(Application::StatusBarFadeDuration / 2);
    // Halfway through the fade, red 255 is blended with the black band at 0 to give about 128.
    EXPECT_NEAR(pixelAt(screen(), 60, 10)[0], 128, 3);
    runFor(Application::StatusBarFadeDuration);
    EXPECT_EQ(pixelAt(screen(), 60, 10), (Pixel { 255, 0, 0 }));

    // Shown again the same way: from the content to the black band.
    application.setStatusBarHidden(false, StatusBarAnimation::Fade);
    EXPECT_FALSE(application.isStatusBarHidden());
    // A fade-in starts from the content, so the screen is still red right after the call.
    EXPECT_EQ(pixelAt(screen(), 60, 10), (Pixel { 255, 0, 0 }));
    runFor(Application::StatusBarFadeDuration / 2);
    EXPECT_NEAR(pixelAt(screen(), 60, 10)[0], 128, 3);
    runFor(Application::StatusBarFadeDuration);
    EXPECT_EQ(pixelAt(screen(), 60, 10), (Pixel { 0, 0, 0 }));
}

TEST_F(StatusBarTest, AFixedTimeIsShownWhateverTheTimeOfDayUntilCleared)
{
    // No time of day reads 25:00.
    auto& application = Application::shared();
    application.setStatusBarHidden(false);
    const auto bar = application.statusBar();
    StatusBar::setFixedTime("25:00");
    EXPECT_EQ(bar->timeText(), "25:00");
    const Image fixed = screen();
    StatusBar::setFixedTime("");
    const std::string timeOfDay = bar->timeText();
    // The time of day is shown on a 12-hour clock ending in AM or PM, so this tells it apart from
    // the fixed text.
    EXPECT_TRUE(timeOfDay.ends_with(" AM") || timeOfDay.ends_with(" PM")) << timeOfDay;
    // The bar is drawn again at the next frame with the time of day.
    EXPECT_NE(screen().pngData(), fixed.pngData());
}

}
