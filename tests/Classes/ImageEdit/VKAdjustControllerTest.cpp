/*
 * Drives the adjust tool through the filter fixture. open pushes it, button(effect) returns the
 * button for an effect number, and slide drags the slider thumb with real touches through the
 * window. Each step that changes the picture is recorded with the frame shown and the photo's
 * effect set at that moment. The first test compares all of them with a fresh render only at the
 * end. Buttons are checked by their selected and applied bits, by their image against bundled
 * pictures, and by a badge subview that carries the button's own tag.
 */
#include "Classes/ImageEdit/VKAdjustController.h"
#include "Classes/ImageEdit/VKAdjustButton.h"
#include "FilterToolsFixture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Slider.h"

#include <cstring>
#include <string>

namespace {

class AdjustControllerTest : public FilterToolsFixture {
protected:
    void open() { tool = push<VKAdjustController>("VKAdjustController"); }

    VKAdjustButton& button(int effect) { return *tool->getAdjustButtonForType(effect); }

    // The delete badge on the adjustment's button, or none.
    static std::shared_ptr<platform::Button> badge(VKAdjustButton& button)
    {
        // The badge is found as the first subview whose tag equals the button's tag. It is cast to
        // a button, so a matching subview that is not a button yields null, the same as no match.
        for (const auto& view : button.subviews())
            if (view->tag() == button.tag())
                return std::dynamic_pointer_cast<platform::Button>(view);
        return nullptr;
    }

    static bool samePicture(const std::optional<platform::Image>& a, const char* name)
    {
        const auto b = platform::BundleImages::named(name);
        // Fails on a missing picture or a size mismatch before memcmp runs, so the compare never
        // reads past the smaller buffer.
        if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight())
            return false;
        // Compares whole rows byte for byte using a's bytesPerRow. Both buffers must therefore
        // have the same row stride, padding included.
        return std::memcmp(a->pixels().data(), b->pixels().data(), a->pixels().bytesPerRow() * a->pixelHeight()) == 0;
    }

    // A finger drags the slider's thumb by the distance.
    void slide(double points)
    {
        const platform::Slider& slider = *tool->mAdjustSlider();
        const platform::Rect thumb = slider.thumbRect();
        // The thumb's centre is converted to window coordinates, because the touches enter through
        // the window as a finger's would.
        const platform::Point start = slider.convertPointToView({ thumb.midX(), thumb.midY() }, nullptr);
        window->touchDown(start);
        // The drag is split into two moves of half the distance each. For example, 40 points moves
        // to +20 and then to +40 before lifting.
        window->touchMove({ start.x + points / 2, start.y });
        window->touchMove({ start.x + points, start.y });
        window->touchUp({ start.x + points, start.y });
        settle(0.1);
    }

    // What the view showed after a step, with the effects it was meant to show.
    struct Step {
        std::string name;
        platform::Image frame;
        _Effects effects;
    };
    // Frame and effect set are captured together, so the final check knows which effects that
    // frame was meant to show.
    void record(std::string name) { steps.push_back({ std::move(name), shown(), photo->effectSet() }); }

    std::shared_ptr<VKAdjustController> tool;
    std::vector<Step> steps;
};

// Slider moves re-run only the active adjustment's pass; every frame is checked at the end
// against a render made afresh, because that render drops the pass cache it would check.
TEST_F(AdjustControllerTest, SelectSlideAndDeleteShowWhatAFreshRenderShows)
{
    open();
    EXPECT_TRUE(tool->mAdjustSlider()->isHidden());

    // Selecting a button shows the slider at 1.0, marks the button selected and swaps in its glow
    // image. No effect is added to the photo until the slider moves.
    tapView(button(7));
    EXPECT_FALSE(tool->mAdjustSlider()->isHidden());
    EXPECT_FLOAT_EQ(tool->mAdjustSlider()->value(), 1.0f);
    EXPECT_EQ(button(7).mSelectedState(), VKAdjustButton::selectedBit);
    EXPECT_TRUE(samePicture(button(7).currentImage(), "BrightnessGlow.png"));
    EXPECT_FALSE(badge(button(7)));
    EXPECT_FALSE(photo->effectExists(7));

    // A 40-point drag right adds effect 7 with the slider's own value, here above 1.2. It also
    // sets both bits and adds the badge.
    slide(40);
    ASSERT_TRUE(photo->effectExists(7));
    EXPECT_FLOAT_EQ(photo->getValueForEffect(7), tool->mAdjustSlider()->value());
    EXPECT_GT(photo->getValueForEffect(7), 1.2f);
    EXPECT_EQ(button(7).mSelectedState(), VKAdjustButton::selectedBit | VKAdjustButton::appliedBit);
    EXPECT_TRUE(badge(button(7)));
    record("brightness up");

    // Selecting another button removes the selected bit and glow image from the previous one,
    // which keeps its applied bit.
    tapView(button(10));
    EXPECT_TRUE(samePicture(button(7).currentImage(), "Brightness.png"));
    EXPECT_EQ(button(7).mSelectedState(), VKAdjustButton::appliedBit);
    slide(-50);
    record("contrast down");
    // A second move on the same adjustment. Its frame is recorded separately, so a stale cached
    // pass would show in the final check.
    slide(90);
    record("contrast up, from the cache");

    tapView(button(11));
    slide(60);
    record("sharpness up");
    tapView(button(8));
    slide(-70);
    record("saturation down");
    slide(20);
    record("saturation again, from the cache");
    tapView(button(9));
    EXPECT_TRUE(samePicture(button(8).currentImage(), "Saturation.png"));
    slide(30);
    record("hue");

    // Taking off an adjustment that is not the slider's leaves the slider where it is.
    tapView(*badge(button(10)));
    EXPECT_FALSE(photo->effectExists(10));
    EXPECT_EQ(button(10).mSelectedState(), 0);
    // A deleted adjustment goes back to the grey image, like one never applied.
    EXPECT_TRUE(samePicture(button(10).currentImage(), "ContrastGrey.png"));
    EXPECT_FALSE(badge(button(10)));
    EXPECT_EQ(tool->mActiveEffect(), 9);
    EXPECT_FALSE(tool->mAdjustSlider()->isHidden());
    record("contrast deleted");

    // Deleting the adjustment the slider is on leaves no active effect (-1) and hides the slider.
    // The effect set's eDeletedEffect reads -1 afterwards.
    tapView(*badge(button(9)));
    EXPECT_EQ(tool->mActiveEffect(), -1);
    EXPECT_TRUE(tool->mAdjustSlider()->isHidden());
    EXPECT_FALSE(photo->effectExists(9));
    EXPECT_EQ(photo->effectSet().eDeletedEffect, -1);
    record("the active hue deleted");
    tapView(*badge(button(8)));
    record("saturation deleted");

    // Effects 7, 10, 11, 8 and 9 were added and 10, 9 and 8 deleted, leaving 7 and 11.
    EXPECT_EQ(photo->effectCount(), 2);
    // Each frame may differ from a fresh render of its recorded effects by at most 2. The step's
    // name labels any failure.
    for (const Step& step : steps)
        EXPECT_LE(differenceFromFreshRender(step.frame, step.effects), 2) << step.name;
}

TEST_F(AdjustControllerTest, APhotoWithAnAdjustmentOpensWithItsBadge)
{
    // The effect is on the photo before the tool opens, so the tool must build its button states
    // from the photo's existing effects.
    photo->addEffectWithValues(10, 1.7f);
    open();
    EXPECT_EQ(button(10).mSelectedState(), VKAdjustButton::appliedBit);
    EXPECT_TRUE(samePicture(button(10).currentImage(), "Contrast.png"));
    auto contrastBadge = badge(button(10));
    ASSERT_TRUE(contrastBadge);
    // The badge is 30 points square at (30, -3), so it reaches 3 points above the button's top
    // edge.
    EXPECT_EQ(contrastBadge->frame(), (platform::Rect { 30, -3, 30, 30 }));
    // Every other effect number from 7 to 13 must stay unapplied, with its grey image and no
    // badge.
    const std::pair<int, const char*> others[] { { 7, "BrightnessGrey.png" }, { 8, "SaturationGrey.png" },
        { 9, "HueGrey.png" }, { 11, "SharpnessGrey.png" }, { 12, "TintGrey.png" }, { 13, "TemperatureGrey.png" } };
    for (const auto& [effect, grey] : others) {
        EXPECT_FALSE(badge(button(effect))) << effect;
        EXPECT_EQ(button(effect).mSelectedState(), 0) << effect;
        EXPECT_TRUE(samePicture(button(effect).currentImage(), grey)) << effect;
    }
    EXPECT_LE(differenceFromFreshRender(shown(), photo->effectSet()), 2);

    // Its slider starts at the photo's value; a move does not add a second badge.
    tapView(button(10));
    EXPECT_FLOAT_EQ(tool->mAdjustSlider()->value(), 1.7f);
    slide(-20);
    // Subviews tagged 10 are counted directly, because badge() returns only the first and would
    // not see a duplicate.
    int badges = 0;
    for (const auto& view : button(10).subviews())
        badges += view->tag() == 10;
    EXPECT_EQ(badges, 1);
    // Dragging left lowered the value below the 1.7 the slider started from.
    EXPECT_LT(photo->getValueForEffect(10), 1.7f);
}

}
