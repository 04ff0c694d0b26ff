/*
 * Drives the filter and adjust tools on a full key window at screen scales 1 and 2, reading screen
 * colours in points and writing PNGs when PELMO_SCREENSHOTS names a folder. SetUp sets the device
 * scale before the fixture builds its views, then replaces the manager's picture with a drawn
 * landscape. Each test adds effects to the fixture's photo, pushes a tool through the fixture and
 * samples the composited screen. TearDown returns the scale to 1 for later tests.
 */
#include "Classes/ImageEdit/EditedPhotoRendering.h"
#include "Classes/ImageEdit/VKAdjustButton.h"
#include "Classes/ImageEdit/VKAdjustController.h"
#include "Classes/ImageEdit/VKFIlterThumbnailView.h"
#include "Classes/ImageEdit/VKFilterController.h"
#include "FilterToolsFixture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The tools as a person sees them, at both screen scales; written to PELMO_SCREENSHOTS when that
// names a folder (how the README's pictures are made).
class FilterToolsScreenTest : public FilterToolsFixture, public testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        // The scale is set before the fixture's SetUp, so everything it creates is made under this
        // scale.
        platform::Device::current().setScreenScale(GetParam());
        FilterToolsFixture::SetUp();
        // The manager now holds the landscape, while the fixture's photo keeps its gradient
        // picture.
        manager->setupImageManagerForImage(landscape());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        FilterToolsFixture::TearDown();
        platform::Device::current().setScreenScale(1.0);
    }

    // Sky, sun and two hills: colours a filter visibly changes.
    static platform::Image landscape()
    {
        auto pixels = platform::PixelBuffer::allocate(pictureWidth, pictureHeight, platform::PixelFormat::RGBX);
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x) {
                std::uint8_t* p = pixels->row(y) + x * 4;
                // Later assignments overwrite earlier ones, so the near hill covers the far hill,
                // which covers the sun disc of radius 28 around (230, 60).
                const double sun = std::hypot(x - 230.0, y - 60.0);
                const bool farHill = y > 150 + 30 * std::sin(x / 40.0);
                const bool nearHill = y > 185 + 20 * std::cos(x / 25.0);
                double r = 90 + y * 0.4, g = 150 + y * 0.3, b = 235;
                if (sun < 28)
                    r = 255, g = 220, b = 90;
                if (farHill)
                    r = 70, g = 140, b = 70;
                if (nearHill)
                    r = 150, g = 110, b = 60;
                // The sky stays below 255, with red at most 185.6 and green at most 221.7 on row
                // 239, and the cast truncates.
                p[0] = static_cast<std::uint8_t>(std::min(255.0, r));
                p[1] = static_cast<std::uint8_t>(std::min(255.0, g));
                p[2] = static_cast<std::uint8_t>(b);
                p[3] = 255;
            }
        return platform::Image(pixels);
    }

    platform::Image keepScreenshot(const std::string& name)
    {
        auto screen = platform::Compositor::renderKeyWindow();
        EXPECT_TRUE(screen);
        if (!screen)
            return platform::Image(platform::PixelBuffer::allocate(1, 1, platform::PixelFormat::RGBX));
        if (const char* folder = std::getenv("PELMO_SCREENSHOTS")) {
            const auto bytes = screen->pngData();
            // Scale 2 adds @2x to the file name.
            const std::string suffix = GetParam() == 2.0 ? "@2x" : "";
            std::ofstream(std::filesystem::path(folder) / (name + suffix + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        return *screen;
    }

    // The colour at a point of the screen, in points.
    std::array<int, 3> at(const platform::Image& screen, double x, double y) const
    {
        // Points are multiplied by the scale and truncated, so at scale 2, (230, 154) reads pixel
        // (460, 308).
        const std::uint8_t* p = screen.pixels().row(static_cast<int>(y * GetParam()))
            + static_cast<int>(x * GetParam()) * 4;
        return { p[0], p[1], p[2] };
    }
};

TEST_P(FilterToolsScreenTest, TheFilterStripSitsUnderThePictureWithTheChosenFilterRaised)
{
    // Effect 1 at 1.0 is on the photo before the tool is made from it. The checks expect the sun
    // to show red above green above blue, and filter option 1 at y 0.
    photo->addEffectWithValues(1, 1.0f);
    auto tool = push<VKFilterController>("VKFilterController");
    const platform::Image screen = keepScreenshot("filter-tool");
    EXPECT_EQ(screen.pixelWidth(), static_cast<int>(320 * GetParam()));
    // The sun in the warm brown tone: red above green above blue.
    const auto sun = at(screen, 230, pictureTop + 60);
    EXPECT_GT(sun[0], sun[1]);
    EXPECT_GT(sun[1], sun[2]);
    EXPECT_EQ(tool->mOptionList()[1]->frame().origin.y, 0);
}

TEST_P(FilterToolsScreenTest, TheAdjustStripShowsTheSliderAndTheBadges)
{
    photo->addEffectWithValues(7, 1.3f);
    photo->addEffectWithValues(8, 1.6f);
    auto tool = push<VKAdjustController>("VKAdjustController");
    // Adjust button 10 is tapped, then the slider thumb is dragged 40 points right with a down, a
    // move and an up.
    tapView(*tool->getAdjustButtonForType(10));
    const platform::Rect thumb = tool->mAdjustSlider()->thumbRect();
    const platform::Point start = tool->mAdjustSlider()->convertPointToView({ thumb.midX(), thumb.midY() }, nullptr);
    window->touchDown(start);
    window->touchMove({ start.x + 40, start.y });
    window->touchUp({ start.x + 40, start.y });
    settle();
    const platform::Image screen = keepScreenshot("adjust-tool");
    EXPECT_FALSE(tool->mAdjustSlider()->isHidden());
    // After the drag, the button's last subview carries tag 10.
    EXPECT_EQ(tool->getAdjustButtonForType(10)->subviews().back()->tag(), 10);
    // The picture is there, not the black around it.
    const auto sky = at(screen, 40, pictureTop + 20);
    // Sky blue is expected here, and the black around the picture would fail this check.
    EXPECT_GT(sky[2], 100);
}

// Where the red of a stamp shows above the tool's strip: how many pixels, and their bounds in points.
struct RedShown {
    int count = 0;
    platform::Rect bounds;
};

RedShown redAboveStrip(const platform::Image& screen)
{
    const double scale = screen.scale();
    RedShown red;
    int left = screen.pixelWidth(), top = screen.pixelHeight(), right = -1, bottom = -1;
    // Only rows above 422 points are scanned. A pixel counts as red when R is at least 160 and G
    // and B are at most 90, which rules out the grey 128.
    for (int y = 0; y < static_cast<int>(422 * scale); ++y)
        for (int x = 0; x < screen.pixelWidth(); ++x) {
            const std::uint8_t* p = screen.pixels().row(y) + x * 4;
            if (p[0] < 160 || p[1] > 90 || p[2] > 90)
                continue;
            ++red.count;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // With no red pixel the bounds stay default. Otherwise right + 1 makes the extent inclusive
    // and pixels become points: at scale 2, columns 100 to 119 give x 50 and width 10.
    if (red.count)
        red.bounds = { left / scale, top / scale, (right + 1 - left) / scale, (bottom + 1 - top) / scale };
    return red;
}

// A photo saved with the copyright stamp keeps it in its preview picture (the editor's, one pixel
// to the point, a grey portrait here), just above the editor's bottom bar: the adjust slider and
// the stamp must each show whole.
TEST_P(FilterToolsScreenTest, TheAdjustSliderAndASavedStampLeaveEachOtherWhole)
{
    const int width = static_cast<int>(320 * GetParam());
    const int height = static_cast<int>(427 * GetParam());
    // A 320 x 427-point grey page, in pixels of this scale.
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        std::fill_n(pixels->row(y), width * 4, std::uint8_t { 128 });
    // The last argument is 427 - 410 = 17 points expressed in pixels, so 17 or 34.
    const auto stamped = EditedPhotoRendering::drawCopyrightOnImage(
        platform::Image(pixels), "\u00a9 Pelmo", { 1, 0, 0, 1 }, (427 - 410) * GetParam());
    ASSERT_TRUE(stamped);
    manager->setupImageManagerForImage(*stamped);
    auto tool = push<VKAdjustController>("VKAdjustController");
    tapView(*tool->getAdjustButtonForType(7));
    ASSERT_FALSE(tool->mAdjustSlider()->isHidden());
    // The screen is rendered once with the slider and once with it hidden, and equal red counts
    // show the slider covers no stamp pixel.
    const RedShown withSlider = redAboveStrip(keepScreenshot("adjust-stamp"));
    tool->mAdjustSlider()->setHidden(true);
    const auto screen = platform::Compositor::renderKeyWindow();
    ASSERT_TRUE(screen);
    const RedShown alone = redAboveStrip(*screen);

    // More than 40 red pixels shows there is a stamp to lose.
    ASSERT_GT(alone.count, 40) << "the stamp shows";
    EXPECT_EQ(withSlider.count, alone.count) << "the slider hides none of it";
    const platform::Rect slider = tool->mAdjustSlider()->convertRectToView(tool->mAdjustSlider()->bounds(), nullptr);
    EXPECT_FALSE(slider.intersects(alone.bounds)) << "the stamp lies off the slider";
    EXPECT_LT(alone.bounds.maxY(), 410);
    // The bound is 319 at scale 1 and 319.5 at scale 2, so red must stop short of the last pixel
    // column.
    EXPECT_LT(alone.bounds.maxX(), 320 - 1 / GetParam()) << "its last letter is not cut by the edge";
}

// Names the instances Scale1 and Scale2.
INSTANTIATE_TEST_SUITE_P(Scales, FilterToolsScreenTest, testing::Values(1.0, 2.0),
    [](const testing::TestParamInfo<double>& info) { return info.param == 2.0 ? "Scale2" : "Scale1"; });

}
