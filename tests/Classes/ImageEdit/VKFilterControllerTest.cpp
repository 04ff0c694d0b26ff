/*
 * Tests the filter tool that FilterToolsFixture pushes over the editor, and reads EffectsInfo from
 * the bundle. Tapping a thumbnail in the tool's scrolling strip puts one filter from 0 to 6 on the
 * photo and raises that thumbnail. Tapping the chosen one again, or Revert, takes the filter off.
 * Done returns to the root and detaches the edit view. Each row keeps adjustment 10 on the photo,
 * which filter taps must leave alone. The thumbnails themselves are compared pixel for pixel with
 * the engine's render of a reduced copy.
 */
#include "Classes/ImageEdit/VKFilterController.h"
#include "Classes/ImageEdit/EffectsInfo.h"
#include "Classes/ImageEdit/VKFIlterThumbnailView.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKBitmapHelpers.h"
#include "FilterToolsFixture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScrollView.h"

#include <algorithm>

#include <string>

namespace {

class FilterControllerTest : public FilterToolsFixture {
protected:
    // Pushes the tool by its registered name and returns it typed.
    std::shared_ptr<VKFilterController> open() { return push<VKFilterController>("VKFilterController"); }

    // Scrolls the strip as a finger would until the thumbnail is in view, and taps it; a quick tap
    // comes before the last move has ended.
    void tapThumbnail(const VKFilterController& tool, int index, bool quick)
    {
        auto& strip = *tool.mScrollView();
        const platform::Rect frame = tool.mOptionList()[static_cast<std::size_t>(index)]->frame();
        // Scrolls only when the thumbnail lies partly outside the visible part of the strip. Its
        // left edge is clamped to the maximum offset so the strip never scrolls past its end.
        if (frame.maxX() > strip.contentOffset().x + strip.bounds().size.width
            || frame.minX() < strip.contentOffset().x)
            strip.setContentOffset({ std::min(frame.minX(), strip.maximumContentOffset().x), 0 });
        const auto& thumbnail = *tool.mOptionList()[static_cast<std::size_t>(index)];
        // (40, 40) in the thumbnail's own coordinates, converted to the window.
        window->tap(thumbnail.convertPointToView({ 40, 40 }, nullptr));
        // Without settling, the next tap arrives while the last thumbnail is still moving.
        if (!quick)
            settle();
    }

    // The filters the photo has.
    std::vector<int> filtersOn() const
    {
        std::vector<int> on;
        // Only the seven filter ids; adjustments are not counted.
        for (int filter = 0; filter < 7; ++filter)
            if (photo->effectExists(filter))
                on.push_back(filter);
        return on;
    }

    // The thumbnails standing 10 points higher than the rest.
    static std::vector<int> raised(const VKFilterController& tool)
    {
        std::vector<int> up;
        for (const auto& thumbnail : tool.mOptionList())
            if (thumbnail->frame().origin.y == 0)
                up.push_back(thumbnail->mEffectType());
        return up;
    }
};

TEST(EffectsInfoTest, TheBundleListsTheSevenFiltersAndTheSevenAdjustments)
{
    TestHome home;
    const EffectsInfo info = EffectsInfo::read();
    EXPECT_EQ(info.filters, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(info.adjustments, (std::vector<int> { 7, 8, 9, 10, 11, 12, 13 }));
}

// Taps: a thumbnail's index, or -1 for Revert.
struct TapCase {
    const char* name;
    std::vector<int> openWith;
    // Thumbnail indices, or -1 for Revert.
    std::vector<int> taps;
    // Taps given without settling between them.
    bool fast;
    // Filters expected afterwards, which are also the raised thumbnails.
    std::vector<int> filters;
    bool revertEnabled;
};

TEST_F(FilterControllerTest, TapsPutOneFilterOnTheFirstTapAndTakeItOffTheSecond)
{
    // The ignored-tap row taps 1 and then 2 without settling, so only filter 1 stays.
    const std::vector<TapCase> cases {
        { "one filter", {}, { 3 }, false, { 3 }, true },
        { "a second replaces the first", {}, { 3, 5 }, false, { 5 }, true },
        { "the chosen one again is off", {}, { 3, 5, 5 }, false, {}, false },
        { "revert", {}, { 3, -1 }, false, {}, false },
        { "revert, then another", {}, { 0, -1, 6 }, false, { 6 }, true },
        { "a tap while a thumbnail moves is ignored", {}, { 1, 2 }, true, { 1 }, true },
        { "opens with its filter chosen", { 4 }, {}, false, { 4 }, true },
        { "its filter tapped goes off", { 4 }, { 4 }, false, {}, false },
        { "its filter is replaced", { 4 }, { 2 }, false, { 2 }, true },
    };
    for (const TapCase& row : cases) {
        SCOPED_TRACE(row.name);
        photo->removeAllEffects();
        // An adjustment stays whatever the filter taps do.
        photo->addEffectWithValues(10, 1.5f);
        for (int filter : row.openWith)
            photo->addEffectWithValues(filter, 1.0f);
        auto tool = open();
        for (int tap : row.taps) {
            if (tap < 0)
                tapView(*tool->mRevertButton());
            else
                tapThumbnail(*tool, tap, row.fast);
        }
        settle();
        EXPECT_EQ(filtersOn(), row.filters);
        EXPECT_EQ(raised(*tool), row.filters);
        // -1 when no filter is chosen, otherwise the one filter on.
        EXPECT_EQ(tool->mActiveEffect(), row.filters.empty() ? -1 : row.filters.front());
        EXPECT_EQ(tool->mRevertButton()->isEnabled(), row.revertEnabled);
        EXPECT_TRUE(tool->mDoneButton()->isEnabled());
        EXPECT_TRUE(photo->effectExists(10));
        EXPECT_FLOAT_EQ(photo->getValueForEffect(10), 1.5f);
        // No effect is recorded as deleted.
        EXPECT_EQ(photo->effectSet().eDeletedEffect, -1);
        // The shown picture is within 2 levels of a fresh render of the photo's current effects.
        EXPECT_LE(differenceFromFreshRender(shown(), photo->effectSet()), 2);

        // Done leaves the tool and releases the edit view and its renderer.
        tapView(*tool->mDoneButton());
        EXPECT_EQ(navigation->topViewController(), root);
        EXPECT_EQ(editView->superview(), nullptr);
        EXPECT_EQ(editView->mRenderer(), nullptr);
    }
}

// Each thumbnail is the engine's render of the picture reduced to fill 50 x 50, with the photo's
// adjustments and the thumbnail's filter only.
TEST_F(FilterControllerTest, EachThumbnailIsTheSmallCopyRenderedWithItsFilter)
{
    photo->addEffectWithValues(1, 1.0f);
    photo->addEffectWithValues(7, 1.4f);
    auto tool = open();

    // The original image reduced to 50 pixels high; its width follows the picture.
    const auto small = resizedImageWithContentModeBoundsInterpolationQuality(
        *manager->getOriginalImage(), 2, { 50, 50 }, platform::InterpolationQuality::High);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelHeight(), 50);
    auto bitmap = createARGBBitmapContext(*small);
    ASSERT_TRUE(bitmap);
    const int width = small->pixelWidth();
    // The small copy, drawn into an ARGB bitmap, is the engine's input.
    bitmap->context->drawImage({ 0, 0, static_cast<double>(width), 50 }, *small);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(width) * 50 * 4);
    editView->activate();
    for (int filter = 0; filter < 7; ++filter) {
        SCOPED_TRACE(filter);
        const auto& thumbnail = tool->mOptionList()[static_cast<std::size_t>(filter)];
        ASSERT_TRUE(thumbnail->mThumbnailImage());
        const platform::PixelBuffer& got = thumbnail->mThumbnailImage()->pixels();
        ASSERT_EQ(got.width(), width);
        ASSERT_EQ(got.height(), 50);
        // Each thumbnail must equal a render with only its own filter at 1.0 and adjustment 7 at
        // 1.4, in mode 0.
        ASSERT_TRUE(manager->renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            bitmap->data.get(), width, 50, expected.data(), effectsWith({ { filter, 1.0f }, { 7, 1.4f } }), 0));
        int worst = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst,
                        std::abs(got.row(y)[x * 4 + c] - expected[(static_cast<std::size_t>(y) * width + x) * 4 + c]));
        EXPECT_EQ(worst, 0);
    }
    // The negative thumbnail brightens the inverted copy: one pixel worked out by hand.
    const std::uint8_t* copy = bitmap->data.get() + (20 * width + 30) * 4;
    const std::uint8_t* negative = tool->mOptionList()[2]->mThumbnailImage()->pixels().row(20) + 30 * 4;
    const double gain = 1.2 * 1.2;
    // Each channel is inverted and multiplied by 1.44, capped at 255. For example, 155 inverts to
    // 100 and becomes 144.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(negative[c], std::min(255.0, (255 - copy[c]) * gain), 3) << c;
}

}
