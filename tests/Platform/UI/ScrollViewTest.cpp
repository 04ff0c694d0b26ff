#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Button.h"

#include "UIFixture.h"

#include <algorithm>

using namespace platform;

namespace {

struct Watcher : ScrollViewDelegate {
    std::vector<std::string> heard;
    std::vector<double> xs;
    void scrollViewDidScroll(ScrollView& view) override { xs.push_back(view.contentOffset().x); }
    void scrollViewWillBeginDragging(ScrollView&) override { heard.push_back("will drag"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override
    {
        heard.push_back(decelerate ? "end drag, glides" : "end drag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { heard.push_back("end glide"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { heard.push_back("end animation"); }
};

using Lines = std::vector<std::string>;

// A strip 320 wide on content three pages wide, like the screens' thumbnail strips.
class ScrollViewTest : public UIFixture {
protected:
    ScrollViewTest()
    {
        scroll->setContentSize({ 960, 100 });
        scroll->setDelegate(watcher);
        window->addSubview(scroll);
    }

    // A finger from x0 to x1 at y 150, in steps of `step` points a frame, then resting `rest`
    // seconds before it lifts.
    void drag(double x0, double x1, double step, double rest = 0.0)
    {
        window->touchDown({ x0, 150 });
        const double direction = x1 > x0 ? 1 : -1;
        for (double x = x0; direction * (x1 - x) > 0;) {
            x = direction > 0 ? std::min(x + step, x1) : std::max(x - step, x1);
            runFor(ScrollView::frameInterval);
            window->touchMove({ x, 150 });
        }
        runFor(rest);
        window->touchUp({ x1, 150 });
    }

    std::shared_ptr<ScrollView> scroll = ScrollView::create({ 0, 100, 320, 100 });
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
};

TEST_F(ScrollViewTest, TheOffsetIsTheBoundsOriginWithinInsetLimits)
{
    scroll->setContentInset({ 10, 5, 16, 20 });
    EXPECT_EQ(scroll->minimumContentOffset(), (Point { -5, -10 }));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point { 660, 16 }));
    scroll->setContentSize({ 100, 50 }); // smaller than the view: it rests at the inset
    EXPECT_EQ(scroll->maximumContentOffset(), (Point { -5, -10 }));

    auto child = View::create({ 400, 10, 50, 50 });
    scroll->addSubview(child);
    scroll->setContentOffset({ 300, 0 });
    scroll->setContentOffset({ 300, 0 });
    EXPECT_EQ(child->convertRectToView(child->bounds(), nullptr), (Rect { 100, 110, 50, 50 }));
    EXPECT_EQ(watcher->xs, (std::vector<double> { 300 }));
}

TEST_F(ScrollViewTest, AnAnimatedOffsetArrivesFrameByFrame)
{
    scroll->setContentOffset({ 320, 0 }, true);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    runFor(1.0);
    EXPECT_EQ(scroll->contentOffset(), (Point { 320, 0 }));
    EXPECT_GT(watcher->xs.size(), 5u);
    EXPECT_TRUE(std::is_sorted(watcher->xs.begin(), watcher->xs.end()));
    EXPECT_EQ(watcher->heard, (Lines { "end animation" }));
}

TEST_F(ScrollViewTest, TheContentFollowsTheFingerAndLagsPastTheEdge)
{
    drag(300, 100, 20, 0.5);
    EXPECT_EQ(scroll->contentOffset(), (Point { 200, 0 }));
    EXPECT_EQ(watcher->heard, (Lines { "will drag", "end drag" }));
    runFor(1.0);
    EXPECT_EQ(scroll->contentOffset().x, 200); // a finger that rested throws nothing

    watcher->heard.clear();
    drag(20, 320, 20, 0.5); // 200 points inside, 100 beyond the edge at half rate
    EXPECT_EQ(scroll->contentOffset().x, -50);
    EXPECT_EQ(watcher->heard, (Lines { "will drag", "end drag, glides" }));
    runFor(2.0);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    EXPECT_EQ(watcher->heard.back(), "end glide");

    scroll->setBounces(false);
    drag(20, 320, 20, 0.5);
    EXPECT_EQ(scroll->contentOffset().x, 0);

    scroll->setScrollEnabled(false);
    drag(300, 100, 20, 0.5);
    EXPECT_EQ(scroll->contentOffset().x, 0);
}

TEST_F(ScrollViewTest, AFlickGlidesSlowingDownUntilItStops)
{
    drag(300, 250, 10);
    const double released = scroll->contentOffset().x;
    EXPECT_TRUE(scroll->isDecelerating());
    watcher->xs.clear();
    runFor(5.0);
    EXPECT_FALSE(scroll->isDecelerating());
    ASSERT_GT(watcher->xs.size(), 10u);
    double previous = released;
    double previousStep = 1e9;
    for (double x : watcher->xs) {
        EXPECT_GT(x, previous);
        EXPECT_LE(x - previous, previousStep);
        previousStep = x - previous;
        previous = x;
    }
    EXPECT_EQ(watcher->heard, (Lines { "will drag", "end drag, glides", "end glide" }));

    // A hard flick towards the far edge ends resting on it, with or without bouncing.
    for (bool bounces : { true, false }) {
        scroll->setContentOffset({ 400, 0 });
        scroll->setBounces(bounces);
        drag(300, 0, 100);
        runFor(5.0);
        EXPECT_EQ(scroll->contentOffset().x, 640) << bounces;
    }
}

TEST_F(ScrollViewTest, PagingSettlesOnAPage)
{
    scroll->setPagingEnabled(true);
    struct Case {
        double start, from, to, step, rest, page;
    };
    const Case cases[] = {
        { 0, 300, 200, 10, 0.5, 0 }, // less than half a page, slowly: back
        { 0, 300, 100, 10, 0.5, 320 }, // more than half: on
        { 0, 300, 260, 20, 0.0, 320 }, // a short fast flick turns the page
        { 320, 100, 160, 20, 0.0, 0 }, // and back
        { 640, 300, 100, 20, 0.0, 640 }, // never past the last page
    };
    for (const auto& c : cases) {
        scroll->setContentOffset({ c.start, 0 });
        drag(c.from, c.to, c.step, c.rest);
        runFor(1.0);
        EXPECT_EQ(scroll->contentOffset(), (Point { c.page, 0 })) << c.start << " " << c.from << " " << c.to;
    }
}

TEST_F(ScrollViewTest, ATapReachesTheContentAndADragTakesTheFingerFromIt)
{
    auto button = Button::create(ButtonType::Custom);
    button->setFrame({ 400, 20, 100, 60 });
    int taps = 0;
    int cancels = 0;
    button->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    button->addAction([&](Control&) { ++cancels; }, ControlEvents::TouchCancel);
    scroll->addSubview(button);
    scroll->setContentOffset({ 300, 0 }); // the button is at 100..200 on the screen

    window->tap({ 150, 150 });
    EXPECT_EQ(taps, 1);
    drag(150, 100, 5);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(scroll->contentOffset().x, 350);

    // A view that leaves its touches to its superview hands them back without a loop.
    auto plain = View::create({ 0, 0, 960, 100 });
    scroll->insertSubviewAtIndex(plain, 0);
    drag(250, 200, 10, 0.5);
    EXPECT_EQ(scroll->contentOffset().x, 400);
}

}
