#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"

#include "UIFixture.h"

using namespace platform;

namespace {

using AnimationTest = UIFixture;

Image solid(std::uint8_t red)
{
    auto pixels = PixelBuffer::allocate(1, 1, PixelFormat::RGBAPremultiplied);
    pixels->row(0)[0] = red;
    pixels->row(0)[1] = pixels->row(0)[2] = 0;
    pixels->row(0)[3] = 255;
    return Image(std::move(pixels));
}

TEST_F(AnimationTest, EndValuesAreSetAtOnceAndTheEndComesOnTheClock)
{
    auto view = View::create({ 0, 0, 10, 10 });
    std::vector<std::string> stopped;
    Animation::beginAnimations("fade");
    Animation::setAnimationDuration(0.3);
    Animation::setAnimationDelay(0.2);
    Animation::setAnimationDidStop(
        [&](const std::string& id, bool finished) { stopped.push_back(id + (finished ? " finished" : " cut")); });
    view->setAlpha(0.0);
    Animation::commitAnimations();
    EXPECT_EQ(view->alpha(), 0.0);

    runFor(0.49);
    EXPECT_TRUE(stopped.empty());
    runFor(0.02);
    EXPECT_EQ(stopped, (std::vector<std::string> { "fade finished" }));
}

TEST_F(AnimationTest, TheBlockFormRunsItsChangesAndCompletesAfterItsDuration)
{
    auto view = View::create({ 0, 0, 10, 10 });
    bool completed = false;
    Animation::animate(
        0.5, 0.0,
        [&] {
            view->setCenter({ 100, 100 });
        },
        [&](bool finished) { completed = finished; });
    EXPECT_EQ(view->center(), (Point { 100, 100 }));
    runFor(0.4);
    EXPECT_FALSE(completed);
    runFor(0.2);
    EXPECT_TRUE(completed);
}

TEST_F(AnimationTest, AnImageViewCyclesItsFramesAndStopsAfterItsRepeats)
{
    auto view = ImageView::create({ 0, 0, 10, 10 });
    view->setImage(solid(1));
    view->setAnimationImages({ solid(10), solid(20), solid(30), solid(40) });
    view->setAnimationDuration(0.8); // 0.2 s a frame
    view->setAnimationRepeatCount(2);
    auto shown = [&] { return view->layer().contents()->pixels().row(0)[0]; };

    view->startAnimating();
    EXPECT_EQ(shown(), 10);
    runFor(0.25);
    EXPECT_EQ(shown(), 20);
    runFor(0.4);
    EXPECT_EQ(shown(), 40);
    runFor(0.2);
    EXPECT_EQ(shown(), 10); // second pass
    EXPECT_TRUE(view->isAnimating());
    runFor(0.8);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(shown(), 1); // back to the still image
}

}
