/*
 * Tests View's subview order, its refusal to form cycles, how frame, centre, bounds and transform
 * stay in step, point conversion, hit testing, tag search and the layout pass. Each test builds
 * its own small tree with View::create. order() lists a parent's subviews back to front as raw
 * pointers, so a whole order can be compared at once.
 */
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// Returns raw pointers in subviews() order, where the last entry is the frontmost view.
std::vector<View*> order(const View& parent)
{
    std::vector<View*> views;
    for (const auto& subview : parent.subviews())
        views.push_back(subview.get());
    return views;
}

TEST(ViewTest, SubviewOrderFollowsInsertsMovesAndRemovals)
{
    auto parent = View::create();
    auto a = View::create();
    auto b = View::create();
    auto c = View::create();
    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 is the back, so c goes behind a and b.
    parent->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(order(*parent), (std::vector<View*> { c.get(), a.get(), b.get() }));

    parent->bringSubviewToFront(c);
    EXPECT_EQ(order(*parent), (std::vector<View*> { a.get(), b.get(), c.get() }));
    parent->sendSubviewToBack(b);
    EXPECT_EQ(order(*parent), (std::vector<View*> { b.get(), a.get(), c.get() }));
    // From b,a,c: c is taken out, giving b,a, then placed before b, giving c,b,a.
    parent->insertSubviewBelowSubview(c, b);
    EXPECT_EQ(order(*parent), (std::vector<View*> { c.get(), b.get(), a.get() }));
    // From c,b,a: c is taken out, giving b,a, then placed after a, giving b,a,c.
    parent->insertSubviewAboveSubview(c, a);
    EXPECT_EQ(order(*parent), (std::vector<View*> { b.get(), a.get(), c.get() }));

    // Adding to another parent moves the view; the old parent forgets it.
    auto other = View::create();
    other->addSubview(a);
    EXPECT_EQ(order(*parent), (std::vector<View*> { b.get(), c.get() }));
    EXPECT_EQ(a->superview(), other);

    c->removeFromSuperview();
    EXPECT_EQ(order(*parent), (std::vector<View*> { b.get() }));
    EXPECT_EQ(c->superview(), nullptr);
}

TEST(ViewTest, RefusesToMakeACycle)
{
    auto root = View::create();
    auto child = View::create();
    root->addSubview(child);
    // root is already above child, so putting root inside child would form a cycle, as would child
    // inside itself. Both calls leave the tree unchanged.
    child->addSubview(root);
    child->addSubview(child);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(child->subviews().empty());
}

TEST(ViewTest, FrameCentreAndBoundsStayInStep)
{
    auto view = View::create({ 10, 20, 100, 50 });
    // The centre is the origin plus half the size: (10+50, 20+25) = (60,45).
    EXPECT_EQ(view->center(), (Point { 60, 45 }));
    EXPECT_EQ(view->bounds(), (Rect { 0, 0, 100, 50 }));

    view->setCenter({ 160, 240 });
    // Moving the centre keeps the size: the origin becomes (160-50, 240-25) = (110,215).
    EXPECT_EQ(view->frame(), (Rect { 110, 215, 100, 50 }));

    // A quarter turn swaps the frame's sides about the same centre.
    view->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    const Rect turned = view->frame();
    EXPECT_NEAR(turned.size.width, 50, 1e-9);
    EXPECT_NEAR(turned.size.height, 100, 1e-9);
    EXPECT_NEAR(turned.midX(), 160, 1e-9);
}

TEST(ViewTest, ConvertsPointsThroughOffsetsScrollingAndTransforms)
{
    auto window = Window::create({ 0, 0, 320, 480 });
    auto panel = View::create({ 20, 40, 200, 200 });
    auto inner = View::create({ 10, 10, 50, 50 });
    window->addSubview(panel);
    panel->addSubview(inner);
    // inner's origin is panel's offset (20,40) plus inner's (10,10), which is (30,50). The reverse
    // maps (35,55) to (5,5).
    EXPECT_EQ(inner->convertPointToView({ 0, 0 }, nullptr), (Point { 30, 50 }));
    EXPECT_EQ(window->convertPointToView({ 35, 55 }, inner.get()), (Point { 5, 5 }));

    // A bounds origin at y 100 shifts what the panel holds up by 100, so the corner moves from y
    // 50 to y -50.
    panel->setBounds({ 0, 100, 200, 200 }); // scrolled down by 100
    EXPECT_EQ(inner->convertPointToView({ 0, 0 }, nullptr), (Point { 30, -50 }));

    panel->setBounds({ 0, 0, 200, 200 });
    panel->setTransform(AffineTransform::scaling(2, 2)); // about the panel's centre (120, 140)
    const Point corner = inner->convertPointToView({ 0, 0 }, nullptr);
    // inner's corner sits at panel-local (10,10), which is 90 points from the panel's middle
    // (100,100) on each axis. Doubled about (120,140), that gives (120-180, 140-180) = (-60,-40).
    EXPECT_NEAR(corner.x, 120 - 2 * 90, 1e-9);
    EXPECT_NEAR(corner.y, 140 - 2 * 90, 1e-9);
}

TEST(ViewTest, HitTestingFindsTheFrontmostInteractiveVisibleView)
{
    auto window = Window::create({ 0, 0, 320, 480 });
    auto back = View::create({ 0, 0, 200, 200 });
    auto front = View::create({ 50, 50, 100, 100 });
    // outside spans 180 to 280, past back's edge at 200. The point (250,250) is inside outside but
    // beyond back's bounds, so the window gets it.
    auto outside = View::create({ 180, 180, 100, 100 }); // sticks out of `back`
    window->addSubview(back);
    back->addSubview(front);
    back->addSubview(outside);

    struct Case {
        const char* name;
        std::function<void()> change;
        Point point;
        std::shared_ptr<View> expected;
    };
    const std::vector<Case> cases {
        { "front view wins", [] {}, { 60, 60 }, front },
        { "outside the front view", [] {}, { 10, 10 }, back },
        { "part outside the superview is not hit", [] {}, { 250, 250 }, window },
        { "hidden views are skipped", [&] { front->setHidden(true); }, { 60, 60 }, back },
        { "transparent views are skipped", [&] { front->setAlpha(0.0); }, { 60, 60 }, back },
        { "non-interactive views are skipped", [&] { front->setUserInteractionEnabled(false); }, { 60, 60 }, back },
        { "a non-interactive parent hides its children", [&] { back->setUserInteractionEnabled(false); }, { 60, 60 },
            window },
        { "outside the window", [] {}, { 400, 10 }, nullptr },
    };
    for (const auto& test : cases) {
        // A change stays on the view after its case, so every case starts from views that are
        // shown, opaque and interactive.
        for (auto& view : { back, front, outside }) {
            view->setHidden(false);
            view->setAlpha(1.0);
            view->setUserInteractionEnabled(true);
        }
        test.change();
        EXPECT_EQ(window->hitTest(test.point), test.expected) << test.name;
    }
}

TEST(ViewTest, ViewWithTagSearchesDepthFirstIncludingItself)
{
    auto root = View::create();
    auto first = View::create();
    auto nested = View::create();
    auto second = View::create();
    root->addSubview(first);
    first->addSubview(nested);
    root->addSubview(second);
    nested->setTag(7);
    second->setTag(7);
    root->setTag(1);
    // The search is depth-first: nested, under first, is found before second, even though second
    // is a direct child of root. Root itself is checked first.
    EXPECT_EQ(root->viewWithTag(7), nested);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST(ViewTest, LayoutRunsOnceAfterASizeChange)
{
    struct Counting : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto view = std::make_shared<Counting>();
    // A new view lays out once on its first layoutIfNeeded; the second call has nothing pending.
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    // Moving the centre keeps the size, so no layout is marked.
    view->setCenter({ 5, 5 });
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    // A frame of 10x10 changes the size, so the next layoutIfNeeded runs layoutSubviews again.
    view->setFrame({ 0, 0, 10, 10 });
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
}

}
