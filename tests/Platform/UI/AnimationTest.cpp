/*
 * Tests view animations and image view frame cycling on the fixture's clock. The model value is
 * set at once, while presentation values move along the chosen curve after any delay. Completions
 * report finished or cut exactly once. A new animation or keyframes on a property start from its
 * shown value, and nested blocks keep their own timing. An image view steps through its frames and
 * returns to its still image after its repeats.
 */
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"

#include "UIFixture.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

using AnimationTest = UIFixture;

// A 1×1 premultiplied RGBA picture whose red byte tells which frame is showing; green and blue are
// 0 and alpha is 255.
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
    // The animation ends at 0.2 s delay plus 0.3 s duration, so the stop call must come between
    // 0.49 and 0.51 s.
    Animation::setAnimationDelay(0.2);
    Animation::setAnimationDidStop(
        [&](const std::string& id, bool finished) { stopped.push_back(id + (finished ? " finished" : " cut")); });
    view->setAlpha(0.0);
    Animation::commitAnimations();
    // The model alpha changes at commit; only the presentation value animates.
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
    // The block form eases in and out: half way in time is half way there.
    runFor(0.25);
    // The centre starts at 5 in a 10×10 view, so half the time gives 5 + (100 − 5) × 0.5 = 52.5.
    EXPECT_NEAR(view->presentationCenter().x, 52.5, 1e-3);
    runFor(0.15);
    EXPECT_FALSE(completed);
    // Complete only after the 0.5 s duration: not at 0.40 s, but by 0.60 s.
    runFor(0.2);
    EXPECT_TRUE(completed);
}

// One property changed inside an animation, and how to read it back as a number at a moment.
struct PropertyCase {
    const char* name;
    std::function<void(View&)> change;
    std::function<double(const View&)> shown;
    // from and to are the values shown reads before and after the change, for example a bounds
    // width of 10 and then 50 for the frame case.
    double from;
    double to;
};

std::vector<PropertyCase> propertyCases()
{
    return {
        { "centre",
            [](View& v) {
                v.setCenter({ 105, 5 });
            },
            [](const View& v) { return v.presentationCenter().x; }, 5, 105 },
        { "frame",
            [](View& v) {
                v.setFrame({ 0, 0, 50, 10 });
            },
            [](const View& v) { return v.presentationBounds().width(); }, 10, 50 },
        { "bounds",
            [](View& v) {
                v.setBounds({ 0, 40, 10, 10 });
            },
            [](const View& v) { return v.presentationBounds().minY(); }, 0, 40 },
        { "transform", [](View& v) { v.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); },
            [](const View& v) {
                const auto t = v.presentationTransform();
                // A turn keeps its size all the way round.
                EXPECT_NEAR(std::hypot(t.a, t.b), 1.0, 1e-9);
                // Turns the matrix into an angle in degrees, so a quarter turn reads as 90.
                return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
            },
            0, 90 },
        { "alpha", [](View& v) { v.setAlpha(0.0); }, [](const View& v) { return v.presentationAlpha(); }, 1, 0 },
        { "background",
            [](View& v) {
                v.setBackgroundColor(Color { 1, 0, 0, 1 });
            },
            [](const View& v) { return v.presentationBackgroundColor()->red; }, 0, 1 },
    };
}

TEST_F(AnimationTest, EveryPropertyMovesFromItsOldToItsNewValueAlongTheCurve)
{
    // The share of the way at half time for each curve.
    const std::vector<std::pair<AnimationCurve, double>> curves { { AnimationCurve::Linear, 0.5 },
        { AnimationCurve::EaseInOut, 0.5 }, { AnimationCurve::EaseIn, 0.315357 },
        { AnimationCurve::EaseOut, 0.684643 } };
    for (const auto& property : propertyCases()) {
        for (const auto& [curve, halfway] : curves) {
            SCOPED_TRACE(std::string(property.name) + " curve " + std::to_string(static_cast<int>(curve)));
            auto view = View::create({ 0, 0, 10, 10 });
            view->setBackgroundColor(Color { 0, 0, 0, 1 });
            Animation::beginAnimations(property.name);
            Animation::setAnimationDuration(1.0);
            // The timeline is 0.5 s of delay and then 1 s of motion, so samples at 0.5, 1.0 and
            // 1.5 s are the start, half time and end. For example, centre with ease-in reads 5 +
            // 100 × 0.315357 ≈ 36.54 at 1.0 s.
            Animation::setAnimationDelay(0.5);
            Animation::setAnimationCurve(curve);
            property.change(*view);
            Animation::commitAnimations();

            EXPECT_NEAR(property.shown(*view), property.from, 1e-6);
            runFor(0.5); // the delay: still where it was
            EXPECT_NEAR(property.shown(*view), property.from, 1e-6);
            runFor(0.5);
            EXPECT_NEAR(property.shown(*view), property.from + (property.to - property.from) * halfway, 1e-3);
            runFor(0.5);
            EXPECT_NEAR(property.shown(*view), property.to, 1e-6);
        }
    }
}

TEST_F(AnimationTest, ACutAnimationReportsNotFinishedOnceAndTheNextStartsWhereItWas)
{
    auto view = View::create({ 0, 0, 10, 10 });
    window->addSubview(view);
    std::vector<std::string> stopped;
    auto record = [&](const std::string& id, bool finished) { stopped.push_back(id + (finished ? " yes" : " no")); };
    Animation::beginAnimations("out");
    Animation::setAnimationDuration(1.0);
    Animation::setAnimationCurve(AnimationCurve::Linear);
    Animation::setAnimationDidStop(record);
    view->setAlpha(0.0);
    Animation::commitAnimations();
    // A quarter of the way through a linear 1 s fade from 1 to 0, the shown alpha is 0.75.
    runFor(0.25);

    Animation::beginAnimations("in");
    Animation::setAnimationDuration(1.0);
    Animation::setAnimationCurve(AnimationCurve::Linear);
    Animation::setAnimationDidStop(record);
    view->setAlpha(1.0);
    Animation::commitAnimations();
    // The new animation starts from the shown 0.75 rather than the model's 0, and cutting the
    // first one reports it as not finished.
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
    runFor(0.5);
    // Half way from 0.75 to 1 is 0.75 + 0.25 × 0.5 = 0.875.
    EXPECT_NEAR(view->presentationAlpha(), 0.875, 1e-6);
    EXPECT_EQ(stopped, (std::vector<std::string> { "out no" }));
    runFor(2.0);
    EXPECT_EQ(stopped, (std::vector<std::string> { "out no", "in yes" }));

    // Taking the view off the screen cuts its animations too, and leaves the model value shown.
    bool completion = true;
    int completions = 0;
    Animation::animate(
        1.0, 0.0,
        [&] {
            view->setCenter({ 200, 200 });
        },
        [&](bool finished) {
            completion = finished;
            ++completions;
        });
    runFor(0.5);
    // Removing the view cuts the move half way; the shown centre jumps to the model's (200, 200)
    // and the completion later runs once with false.
    view->removeFromSuperview();
    EXPECT_EQ(view->presentationCenter(), (Point { 200, 200 }));
    runFor(2.0);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(completion);
}

TEST_F(AnimationTest, NestedAnimationsKeepTheirOwnTimingAndAnAnimationOfNothingStillEnds)
{
    auto outer = View::create({ 0, 0, 10, 10 });
    auto inner = View::create({ 0, 0, 10, 10 });
    std::vector<std::string> stopped;
    auto record = [&](const std::string& id, bool) { stopped.push_back(id); };
    Animation::beginAnimations("outer");
    Animation::setAnimationDuration(2.0);
    Animation::setAnimationCurve(AnimationCurve::Linear);
    Animation::setAnimationDidStop(record);
    outer->setAlpha(0.0);
    // The inner block opens before the outer one commits, yet keeps its own 1 s duration instead
    // of the outer 2 s.
    Animation::beginAnimations("inner");
    Animation::setAnimationDuration(1.0);
    Animation::setAnimationCurve(AnimationCurve::Linear);
    Animation::setAnimationDidStop(record);
    inner->setAlpha(0.0);
    Animation::commitAnimations();
    Animation::commitAnimations();
    // An animation with no changes still completes as finished once its 0.3 s pass.
    Animation::animate(0.3, 0.0, {}, [&](bool finished) { stopped.push_back(finished ? "empty yes" : "empty no"); });

    runFor(0.5);
    EXPECT_NEAR(outer->presentationAlpha(), 0.75, 1e-6);
    // At 0.5 s the outer fade is a quarter done (alpha 0.75) and the inner one half done (alpha
    // 0.5).
    EXPECT_NEAR(inner->presentationAlpha(), 0.5, 1e-6);
    runFor(2.0);
    // Stops arrive in order of end time: 0.3, 1 and 2 s.
    EXPECT_EQ(stopped, (std::vector<std::string> { "empty yes", "inner", "outer" }));
}

TEST_F(AnimationTest, KeyframesPassThroughEveryValueAndLeaveTheModelValue)
{
    const auto turn = [](double radians) { return AffineTransform::rotation(radians); };
    const auto angle = [](const View& view) {
        const auto t = view.presentationTransform();
        return std::atan2(t.b, t.a);
    };
    auto view = View::create({ 0, 0, 10, 10 });
    window->addSubview(view);
    std::vector<bool> ends;
    // Alpha up and down again, and a turn there and back, each over one second.
    Animation::addKeyframes(*view, AnimatedProperty::Alpha, { 0.0, 1.0, 0.0 }, 1.0, AnimationCurve::Linear,
        [&](bool finished) { ends.push_back(finished); });
    Animation::addKeyframes(*view, AnimatedProperty::Transform, { turn(0), turn(std::numbers::pi / 2), turn(0) }, 1.0);
    struct Sample {
        double at;
        double alpha;
        double angle;
    };
    double now = 0;
    for (const Sample sample : { Sample { 0.0, 0.0, 0.0 }, Sample { 0.25, 0.5, std::numbers::pi / 4 },
             Sample { 0.5, 1.0, std::numbers::pi / 2 }, Sample { 0.75, 0.5, std::numbers::pi / 4 } }) {
        SCOPED_TRACE(sample.at);
        // Only the difference is run, so the clock stands at sample.at for each check.
        runFor(sample.at - now);
        now = sample.at;
        EXPECT_NEAR(view->presentationAlpha(), sample.alpha, 1e-6);
        EXPECT_NEAR(angle(*view), sample.angle, 1e-3);
        EXPECT_EQ(view->alpha(), 1.0);
    }
    // Past the 1 s end, both properties show their model values again and the alpha keyframes
    // complete once as finished.
    runFor(0.3);
    EXPECT_EQ(view->presentationAlpha(), 1.0); // the model value again
    EXPECT_NEAR(angle(*view), 0.0, 1e-9);
    EXPECT_EQ(ends, (std::vector<bool> { true }));

    // A view animation of the property cuts it short and starts where it was; a value of
    // another kind is refused.
    Animation::addKeyframes(*view, AnimatedProperty::Alpha, { 0.0, 1.0 }, 1.0, AnimationCurve::Linear,
        [&](bool finished) { ends.push_back(finished); });
    runFor(0.25);
    Animation::animate(1.0, 0.0, [&] { view->setAlpha(0.0); });
    // A quarter into a 0 to 1 keyframe run, the view animation starts from the shown 0.25, and the
    // keyframe run ends as not finished.
    EXPECT_NEAR(view->presentationAlpha(), 0.25, 1e-6);
    Animation::addKeyframes(*view, AnimatedProperty::Alpha, { Point { 1, 1 }, Point { 2, 2 } }, 1.0,
        AnimationCurve::Linear, [&](bool finished) { ends.push_back(finished); });
    runFor(0.1);
    // The refused keyframe call still reports its completion, with false, so each completion is
    // heard.
    EXPECT_EQ(ends, (std::vector<bool> { true, false, false }));
}

TEST_F(AnimationTest, AnImageViewCyclesItsFramesAndStopsAfterItsRepeats)
{
    auto view = ImageView::create({ 0, 0, 10, 10 });
    view->setImage(solid(1));
    view->setAnimationImages({ solid(10), solid(20), solid(30), solid(40) });
    // Four frames over 0.8 s gives 0.2 s a frame, and two repeats last 1.6 s in total.
    view->setAnimationDuration(0.8); // 0.2 s a frame
    view->setAnimationRepeatCount(2);
    // Reads the red byte of the layer's current picture, which is the value its solid was made
    // with.
    auto shown = [&] { return view->layer().contents()->pixels().row(0)[0]; };

    view->startAnimating();
    EXPECT_EQ(shown(), 10);
    runFor(0.25);
    EXPECT_EQ(shown(), 20);
    runFor(0.4);
    // At 0.65 s the view is in the fourth frame (0.6 to 0.8 s); at 0.85 s it has wrapped to the
    // first frame of the second pass.
    EXPECT_EQ(shown(), 40);
    runFor(0.2);
    EXPECT_EQ(shown(), 10); // second pass
    EXPECT_TRUE(view->isAnimating());
    runFor(0.8);
    // At 1.65 s both passes are done, so animating stops and the still image returns.
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(shown(), 1); // back to the still image
}

}
