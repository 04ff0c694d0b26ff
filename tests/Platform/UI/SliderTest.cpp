/*
 * Sets up a slider on the range 1 to 5 and records each value it reports through ValueChanged. The
 * tests drive a finger from the thumb's centre, converted to window coordinates. Along a 200-point
 * track, each 50 points moves the value by 1.
 */
#include "Platform/UI/Slider.h"

#include "UIFixture.h"

using namespace platform;

namespace {

class SliderTest : public UIFixture {
protected:
    SliderTest()
    {
        slider->setMinimumValue(1.0f);
        slider->setMaximumValue(5.0f);
        slider->setValue(1.0f);
        slider->addAction([this](Control&) { reported.push_back(slider->value()); }, ControlEvents::ValueChanged);
        window->addSubview(slider);
    }

    Point thumbCentre() const
    {
        const Rect thumb = slider->thumbRect();
        return slider->convertPointToView({ thumb.midX(), thumb.midY() }, nullptr);
    }

    // The track is 223 - 23 = 200 points long for a range of 4.
    std::shared_ptr<Slider> slider = Slider::create({ 50, 100, 223, 30 });
    std::vector<float> reported;
};

TEST_F(SliderTest, TheThumbFollowsTheFingerAndReportsEachChange)
{
    const Point start = thumbCentre();
    window->touchDown(start);
    // Moving 50 points right gives 1 + 50/200 × 4 = 2. The 20-point vertical drift does not change
    // the value.
    window->touchMove({ start.x + 50, start.y + 20 });
    // 500 points right is past the end, so the value is clamped to the maximum of 5.
    window->touchMove({ start.x + 500, start.y });
    window->touchUp({ start.x + 500, start.y });
    EXPECT_EQ(reported, (std::vector<float> { 2.0f, 5.0f }));
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
    // At the maximum, the thumb's left edge sits at 200, which is 223 minus the 23 points the
    // track leaves for the thumb.
    EXPECT_DOUBLE_EQ(slider->thumbRect().minX(), 200.0);
}

TEST_F(SliderTest, ANonContinuousSliderReportsOnceWhenTheFingerLifts)
{
    slider->setContinuous(false);
    const Point start = thumbCentre();
    window->touchDown(start);
    window->touchMove({ start.x + 50, start.y });
    // 100 points in total gives 1 + 2 = 3, reported only when the finger lifts.
    window->touchMove({ start.x + 100, start.y });
    EXPECT_TRUE(reported.empty());
    window->touchUp({ start.x + 100, start.y });
    EXPECT_EQ(reported, std::vector<float> { 3.0f });
}

TEST_F(SliderTest, AFingerAwayFromTheThumbMovesNothing)
{
    const Point start = thumbCentre();
    // 120 points right of the thumb's centre misses the thumb, so the drag is ignored.
    window->touchDown({ start.x + 120, start.y });
    window->touchMove({ start.x + 180, start.y });
    window->touchUp({ start.x + 180, start.y });
    EXPECT_TRUE(reported.empty());
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);

    // Values set by code are kept within the range and not reported.
    slider->setValue(9.0f);
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
    EXPECT_TRUE(reported.empty());
}

}
