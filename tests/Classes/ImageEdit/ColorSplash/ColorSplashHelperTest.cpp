/*
 * Tests how ColorSplashHelper records brush strokes as CSPath objects, groups them into undo steps
 * and tells its display delegate when undo changes the list, plus two small view checks. The
 * fixture wires a counting display delegate into the helper. Its stroke helper drives one start,
 * two moves and an end, and takes the current path before the end so the test can compare it with
 * what lands in the list. finishTurn spins the current run loop once, and the tests rely on that
 * to separate undo steps: strokes ended in the same turn are undone together. The last tests check
 * that CSTouchView forwards every touch phase to its delegate and that ColorSplashView scales its
 * image into its bounds.
 */
#include "Classes/ImageEdit/ColorSplash/ColorSplashHelper.h"
#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Classes/ImageEdit/ColorSplash/CSTouchDelegate.h"
#include "Classes/ImageEdit/ColorSplash/CSTouchView.h"
#include "Classes/ImageEdit/ColorSplash/ColorSplashView.h"
#include "Classes/ImageEdit/ColorSplash/UpdateCSDisplayDelegate.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Support/TestHome.h"

using platform::Point;

namespace {

// Counts updateColorSplash calls so the tests can tell which helper operations ask the display to
// redraw; in these tests undo does, while stroking and redo leave the count unchanged.
class CountingDisplay : public UpdateCSDisplayDelegate {
public:
    void updateColorSplash() override { ++updates; }
    int updates = 0;
};

class ColorSplashHelperTest : public HomeTest {
protected:
    // The helper only reaches the display through this delegate, so setting it here means every
    // undo in every test is counted from zero.
    ColorSplashHelperTest() { helper_.setDelegate(display_); }

    // Draws a four-point U starting at (x, 10): down to y 300, right by 300, then back up to y 10,
    // each point with its own tile. For x 20 that gives (20,10), (20,300), (320,300), (320,10).
    // The current path is read before the end call because, once ended, the helper reports no
    // current path.
    std::shared_ptr<CSPath> stroke(float x, int type = CSPath::kColorBrush)
    {
        helper_.startCSAtPointWithSizeTypeTileInfo({ x, 10 }, 12.0f, type, { 1, 1 });
        helper_.moveCSToPointTileInfo({ x, 300 }, { 1, 2 });
        helper_.moveCSToPointTileInfo({ x + 300, 300 }, { 2, 2 });
        auto path = helper_.getCurrentCSPath();
        helper_.endCSAtPointTileInfo({ x + 300, 10 }, { 2, 1 });
        return path;
    }

    // Ends the run-loop turn, as the next touch event would.
    void finishTurn()
    {
        bool turned = false;
        // Posting a block and running until it has run lets the loop finish the turn in which
        // earlier strokes ended; runUntil gives up after 10 seconds and fails the assertion.
        platform::RunLoop::current().post([&] { turned = true; });
        ASSERT_TRUE(platform::RunLoop::current().runUntil([&] { return turned; }, 10.0));
    }

    using Paths = std::vector<std::shared_ptr<CSPath>>;

    std::shared_ptr<CountingDisplay> display_ = std::make_shared<CountingDisplay>();
    ColorSplashHelper helper_;
};

TEST_F(ColorSplashHelperTest, AFinishedStrokeKeepsEveryPointWithItsTileAndBrush)
{
    // A default CSPath has width 5, the colour brush and no points, so the stroke below must set
    // the width and brush it was given.
    const CSPath fresh;
    EXPECT_FLOAT_EQ(fresh.lineWidth(), 5.0f);
    EXPECT_EQ(fresh.pathType(), CSPath::kColorBrush);
    EXPECT_TRUE(fresh.path().empty());
    EXPECT_TRUE(fresh.CGPath().isEmpty());

    auto path = stroke(20, CSPath::kGreyBrush);
    ASSERT_EQ(helper_.getPathList(), Paths { path });
    EXPECT_EQ(helper_.getCurrentCSPath(), nullptr);
    EXPECT_TRUE(helper_.canUndo());
    EXPECT_FLOAT_EQ(path->lineWidth(), 12.0f);
    EXPECT_EQ(path->pathType(), CSPath::kGreyBrush);
    // The bounding box is still the default rect after a finished stroke, so the points alone do
    // not set it.
    EXPECT_EQ(path->getBoundingBox(), platform::Rect());

    const std::vector<std::pair<Point, TileInfo>> expected { { { 20, 10 }, { 1, 1 } }, { { 20, 300 }, { 1, 2 } },
        { { 320, 300 }, { 2, 2 } }, { { 320, 10 }, { 2, 1 } } };
    ASSERT_EQ(path->path().size(), expected.size());
    // The point list and the drawable path each hold one entry per call: the first a move, the
    // rest lines, each at the same point with the tile it came with.
    ASSERT_EQ(path->CGPath().elements().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(path->path()[i].point(), expected[i].first) << i;
        EXPECT_EQ(path->path()[i].tileInfo(), expected[i].second) << i;
        EXPECT_EQ(path->CGPath().elements()[i].points[0], expected[i].first) << i;
        EXPECT_EQ(path->CGPath().elements()[i].kind, i == 0 ? platform::Path::Kind::Move : platform::Path::Kind::Line);
    }
    // Stroking alone never notifies the display.
    EXPECT_EQ(display_->updates, 0);
}

TEST_F(ColorSplashHelperTest, UndoTakesStrokesOutNewestFirstAndRedoPutsThemBack)
{
    auto first = stroke(10);
    // Each stroke ends in its own turn, so each becomes a separate undo step.
    finishTurn();
    auto second = stroke(20);
    finishTurn();

    // Undo removes the newest step and notifies the display once for it.
    helper_.undo();
    EXPECT_EQ(helper_.getPathList(), Paths { first });
    EXPECT_EQ(display_->updates, 1);
    EXPECT_TRUE(helper_.canRedo());
    helper_.undo();
    EXPECT_TRUE(helper_.getPathList().empty());
    EXPECT_EQ(display_->updates, 2);
    EXPECT_FALSE(helper_.canUndo());

    // Redo restores the strokes oldest first without notifying the display, so the count stays at
    // 2.
    helper_.redo();
    helper_.redo();
    EXPECT_EQ(helper_.getPathList(), (Paths { first, second }));
    EXPECT_EQ(display_->updates, 2);
    EXPECT_FALSE(helper_.canRedo());

    // What was redone can be undone again.
    helper_.undo();
    EXPECT_EQ(helper_.getPathList(), Paths { first });
}

TEST_F(ColorSplashHelperTest, StrokesFinishedInOneTurnAreOneUndoStep)
{
    // Both strokes end in one turn, so they form one step: a single undo clears both, yet the
    // display is notified twice, once for each stroke.
    stroke(10);
    stroke(20);
    finishTurn();
    helper_.undo();
    EXPECT_TRUE(helper_.getPathList().empty());
    EXPECT_EQ(display_->updates, 2);
    EXPECT_FALSE(helper_.canUndo());
}

TEST_F(ColorSplashHelperTest, OnlyClosedStrokesEnterTheList)
{
    // A stroke that is started and moved but never ended is dropped when the next one starts, so
    // only the second reaches the list, beginning at its own first point (30, 10).
    helper_.startCSAtPointWithSizeTypeTileInfo({ 1, 1 }, 5.0f, CSPath::kColorBrush, { 1, 1 });
    helper_.moveCSToPointTileInfo({ 2, 2 }, { 1, 1 });
    auto second = stroke(30);
    EXPECT_EQ(helper_.getPathList(), Paths { second });
    EXPECT_EQ(second->path().front().point(), (Point { 30, 10 }));

    // Without an open stroke, moves and ends change nothing.
    helper_.moveCSToPointTileInfo({ 2, 2 }, { 1, 1 });
    helper_.endCSAtPointTileInfo({ 3, 3 }, { 1, 1 });
    EXPECT_EQ(helper_.getPathList(), Paths { second });
}

class RecordingTouches : public CSTouchDelegate {
public:
    void tBeganWithEvent(const platform::Touches&, const platform::Event&) override { phases += 'b'; }
    void tMovedWithEvent(const platform::Touches&, const platform::Event&) override { phases += 'm'; }
    void tEndedWithEvent(const platform::Touches&, const platform::Event&) override { phases += 'e'; }
    void tCancelledWithEvent(const platform::Touches&, const platform::Event&) override { phases += 'c'; }
    std::string phases;
};

TEST(CSTouchView, PassesEveryTouchPhaseToItsDelegate)
{
    auto view = CSTouchView::initWithFrame({ 0, 0, 100, 100 });
    auto delegate = std::make_shared<RecordingTouches>();
    // The view passes each touch phase to the delegate set here; the recorded letters show the
    // order of the calls.
    view->setMDeleagte(delegate);
    const platform::Touches touches;
    const platform::Event event {};
    view->touchesBegan(touches, event);
    view->touchesMoved(touches, event);
    view->touchesEnded(touches, event);
    view->touchesCancelled(touches, event);
    EXPECT_EQ(delegate->phases, "bmec");

    // After the test drops its own reference, the view is touched once more to check it copes with
    // the delegate going away.
    delegate.reset();
    view->touchesBegan(touches, event);
}

TEST(ColorSplashView, DrawsItsPictureScaledIntoItsBounds)
{
    // A 2 x 2 all-red opaque image is drawn into a 20 x 20 view.
    auto pixels = platform::PixelBuffer::allocate(2, 2, platform::PixelFormat::RGBX);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    auto view = ColorSplashView::initWithFrame({ 0, 0, 20, 20 });
    view->setMImage(platform::Image(std::move(pixels)));
    auto context = platform::BitmapContext::createImageContext({ 20, 20 }, false, 1.0);
    ASSERT_TRUE(context);
    // Only the left half is given as the rect to draw: pixel (5, 15) inside it is opaque red,
    // while (15, 5) outside keeps the context's zero alpha.
    view->drawRect(*context, { 0, 0, 10, 20 });

    const auto pixel = [&](int x, int y) { return context->data() + y * context->bytesPerRow() + x * 4; };
    EXPECT_EQ(pixel(5, 15)[0], 255);
    EXPECT_EQ(pixel(5, 15)[3], 255);
    EXPECT_EQ(pixel(15, 5)[3], 0);
}

}
