/*
 * Tests shape annotations and the overlay that passes touches to them. It checks hit testing of
 * knobs and body on plain, elliptical and quarter-turned shapes, and dragging and resizing through
 * the VKEventManager handler stack, which returns to a VKSelectionHandler after each finished
 * gesture. It also covers which of two overlays takes the touches, the rotate action, and the
 * dimming drawn around an ellipse. Every shape comes from makeShape, so all points below refer to
 * the same 180 x 120 box centred on (200, 200).
 */
#include "Classes/ImageEdit/VKOverlay.h"
#include "Classes/ImageEdit/VKDragger.h"
#include "Classes/ImageEdit/VKEventManager.h"
#include "Classes/ImageEdit/VKResizer.h"
#include "Classes/ImageEdit/VKSelectionHandler.h"
#include "Classes/ImageEdit/VKShapeAnnotation.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Support/TestHome.h"

#include <numbers>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr float quarterTurn = std::numbers::pi_v<float> / 2;

class VKOverlayTest : public HomeTest {
protected:
    // A shape of 180 x 120 centred on (200, 200), no smaller than 40 x 40.
    std::shared_ptr<VKShapeAnnotation> makeShape(int type = VKShapeAnnotation::kShapeRectangle, float angle = 0)
    {
        // The box runs from (110, 140) to (290, 260); its corner knobs sit at those four corners.
        auto shape = std::make_shared<VKShapeAnnotation>(Rect { 110, 140, 180, 120 });
        shape->setShapeType(type);
        shape->setMinSize({ 40, 40 });
        shape->setAngle(angle);
        return shape;
    }

    std::shared_ptr<VKOverlay> overlayOver(std::shared_ptr<VKAnnotation> shape)
    {
        // An overlay with no views and this one annotation.
        return VKOverlay::initwithViewAnnotations({}, { std::move(shape) });
    }

    // Begin, a move halfway, a move to the end, and the end, so handlers see an intermediate
    // point.
    void drag(VKOverlay& overlay, Point from, Size by)
    {
        overlay.touchBeganAtPoint(from);
        overlay.touchMovedAtPoint({ from.x + by.width / 2, from.y + by.height / 2 });
        overlay.touchMovedAtPoint({ from.x + by.width, from.y + by.height });
        overlay.touchEndAtPoint({ from.x + by.width, from.y + by.height });
    }

    // True when the event manager's current handler is of the given type.
    template <typename Handler> bool onTop()
    {
        return std::dynamic_pointer_cast<Handler>(VKEventManager::sharedEventManager()->currentEventHandler())
            != nullptr;
    }
};

void expectNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

void expectNear(Size actual, Size expected)
{
    EXPECT_NEAR(actual.width, expected.width, 1e-3);
    EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

TEST(VKAnnotationKnobs, OppositeKnobIsNoneForAnythingButOneKnob)
{
    // Knob codes 1 and 8 pair up, as do 2 and 4. Every other value, whether 0, a sum such as 3 or
    // 6, 16, 32 or -1, gives 16.
    const std::pair<int, int> cases[] = { { 1, 8 }, { 2, 4 }, { 4, 2 }, { 8, 1 }, { 0, 16 }, { 3, 16 }, { 6, 16 },
        { 16, 16 }, { 32, 16 }, { -1, 16 } };
    for (const auto& [knob, opposite] : cases)
        EXPECT_EQ(VKAnnotation::partCodeOppositeKnob(knob), opposite) << knob;
}

TEST_F(VKOverlayTest, HitTestsKnobsBeforeTheBodyOnPlainAndTurnedShapes)
{
    struct Case {
        const char* name;
        int type;
        float angle;
        Point point;
        int hit;
        int knob;
    };
    // hit is 0 for outside, 1 for a knob and 2 for the body. The knob squares reach 15 points past
    // the corner both ways, so (275, 250) and (305, 275) both hit knob 2. For the ellipse with
    // half axes 90 and 60, (140, 155) gives (60/90)² + (45/60)² ≈ 1.007, outside; (140, 175) gives
    // about 0.62, inside.
    const Case cases[] = {
        { "on the lower right knob", VKShapeAnnotation::kShapeRectangle, 0, { 290, 260 }, 1, 2 },
        { "knob square inside the body", VKShapeAnnotation::kShapeRectangle, 0, { 275, 250 }, 1, 2 },
        { "knob square outside the shape", VKShapeAnnotation::kShapeRectangle, 0, { 305, 275 }, 1, 2 },
        { "upper left knob", VKShapeAnnotation::kShapeRectangle, 0, { 100, 130 }, 1, 4 },
        { "middle of the body", VKShapeAnnotation::kShapeRectangle, 0, { 200, 200 }, 2, 16 },
        { "far outside", VKShapeAnnotation::kShapeRectangle, 0, { 400, 400 }, 0, 16 },
        { "rectangle corner beyond the knobs", VKShapeAnnotation::kShapeRectangle, 0, { 140, 155 }, 2, 16 },
        { "ellipse's box corner", VKShapeAnnotation::kShapeEllipse, 0, { 140, 155 }, 0, 16 },
        { "inside the ellipse", VKShapeAnnotation::kShapeEllipse, 0, { 140, 175 }, 2, 16 },
        // Turned a quarter, the lower right knob sits at the centre plus (-60, 90).
        { "turned lower right knob", VKShapeAnnotation::kShapeRectangle, quarterTurn, { 140, 290 }, 1, 2 },
        { "turned body", VKShapeAnnotation::kShapeRectangle, quarterTurn, { 200, 280 }, 2, 16 },
        { "outside the turned body", VKShapeAnnotation::kShapeRectangle, quarterTurn, { 280, 200 }, 0, 16 },
    };
    for (const auto& c : cases) {
        auto shape = makeShape(c.type, c.angle);
        EXPECT_EQ(shape->hitTest(c.point), c.hit) << c.name;
        EXPECT_EQ(shape->knobAtPoint(c.point), c.knob) << c.name;
    }
}

TEST_F(VKOverlayTest, DragsAndResizesThroughTheHandlerStack)
{
    struct Case {
        const char* name;
        float angle;
        Point touchDown;
        Size by;
        Size size;
        Point center;
    };
    // Resizing keeps the opposite corner fixed, so the centre moves half the growth: (20, 10) on
    // the lower right knob gives 200 x 130 centred at (210, 205). Past an edge the size stops at
    // 40, pinned to the fixed side. Dragging the lower right knob 200 left leaves x 110 to 150,
    // centre 130.
    const Case cases[] = {
        { "drag the body", 0, { 200, 200 }, { 15, -25 }, { 180, 120 }, { 215, 175 } },
        { "lower right knob out", 0, { 290, 260 }, { 20, 10 }, { 200, 130 }, { 210, 205 } },
        { "grabbed beside the knob", 0, { 280, 255 }, { 20, 10 }, { 200, 130 }, { 210, 205 } },
        { "upper left knob out", 0, { 110, 140 }, { -10, -20 }, { 190, 140 }, { 195, 190 } },
        { "lower right past the left edge", 0, { 290, 260 }, { -200, 0 }, { 40, 120 }, { 130, 200 } },
        { "lower left past the right edge", 0, { 110, 260 }, { 300, 0 }, { 40, 120 }, { 270, 200 } },
        { "upper right past the bottom edge", 0, { 290, 140 }, { 0, 200 }, { 180, 40 }, { 200, 240 } },
        // Turned a quarter, moving down the screen lengthens the shape's own width.
        { "turned lower right knob down", quarterTurn, { 140, 290 }, { 0, 20 }, { 200, 120 }, { 200, 210 } },
        { "turned lower right knob left", quarterTurn, { 140, 290 }, { -20, 0 }, { 180, 140 }, { 190, 200 } },
        { "turned past the opposite edge", quarterTurn, { 140, 290 }, { 0, -300 }, { 40, 120 }, { 200, 130 } },
    };
    for (const auto& c : cases) {
        auto shape = makeShape(VKShapeAnnotation::kShapeRectangle, c.angle);
        auto overlay = overlayOver(shape);
        drag(*overlay, c.touchDown, c.by);
        expectNear(shape->size(), c.size);
        expectNear(shape->location(), c.center);
        // Every finished gesture leaves the selection handler on top.
        EXPECT_TRUE(onTop<VKSelectionHandler>()) << c.name;
    }
}

TEST_F(VKOverlayTest, ATouchOutsideEveryShapeStartsNoGesture)
{
    auto shape = makeShape();
    auto overlay = overlayOver(shape);
    // (10, 10) is outside the shape, so the drag moves and resizes nothing.
    drag(*overlay, { 10, 10 }, { 50, 50 });
    EXPECT_TRUE(onTop<VKSelectionHandler>());
    expectNear(shape->location(), { 200, 200 });
    expectNear(shape->size(), { 180, 120 });
}

TEST_F(VKOverlayTest, ACancelledDragKeepsTheDraggerUntilTheNextTouchEnds)
{
    auto shape = makeShape();
    auto overlay = overlayOver(shape);
    overlay->touchBeganAtPoint({ 200, 200 });
    overlay->touchMovedAtPoint({ 210, 200 });
    // A cancel does not pop the dragger; it stays on top with the shape already moved 10 to the
    // right.
    overlay->touchCancelAtPoint({ 210, 200 });
    EXPECT_TRUE(onTop<VKDragger>());

    // Anywhere, even outside the shape, the next touch drags it.
    overlay->touchBeganAtPoint({ 10, 10 });
    overlay->touchMovedAtPoint({ 10, 30 });
    overlay->touchEndAtPoint({ 10, 30 });
    expectNear(shape->location(), { 210, 220 });
    EXPECT_TRUE(onTop<VKSelectionHandler>());
}

TEST_F(VKOverlayTest, TheNewestOverlayTakesTheTouchesAndTheRotateActionTurnsItsShape)
{
    auto first = makeShape();
    auto older = overlayOver(first);
    auto second = makeShape();
    auto newer = overlayOver(second);
    // The touches go to the older overlay, yet the newer overlay's shape moves and the older one's
    // stays.
    older->touchBeganAtPoint({ 200, 200 });
    older->touchMovedAtPoint({ 230, 200 });
    older->touchEndAtPoint({ 230, 200 });
    expectNear(first->location(), { 200, 200 });
    expectNear(second->location(), { 230, 200 });

    // Turns the newer overlay's shape to 0.5. The call with code 7 and 1.5 leaves the angle at
    // 0.5.
    newer->executeActionWithInfo(VKOverlay::kActionRotate, { { "kRotationAngle", platform::Value(0.5f) } });
    newer->executeActionWithInfo(7, { { "kRotationAngle", platform::Value(1.5f) } });
    EXPECT_FLOAT_EQ(second->angle(), 0.5f);
}

TEST_F(VKOverlayTest, DimmingLeavesTheEllipseClearAndDarkensItsBoxCorners)
{
    auto shape = makeShape(VKShapeAnnotation::kShapeEllipse);
    auto overlay = overlayOver(shape);
    // Half-opaque black dims everything outside the shape.
    overlay->setBackGroundColor(platform::Color { 0, 0, 0, 0.5 });
    auto context = platform::BitmapContext::createImageContext({ 400, 400 }, false, 1.0);
    ASSERT_TRUE(context);
    overlay->drawRectInContext({ 0, 0, 400, 400 }, *context);

    // Fourth byte of each four-byte pixel, the alpha.
    const auto alphaAt = [&](int x, int y) { return context->data()[y * context->bytesPerRow() + x * 4 + 3]; };
    // Inside the ellipse the overlay draws nothing, while its box corners and the area outside get
    // alpha 128, half of 255.
    EXPECT_EQ(alphaAt(200, 200), 0);
    EXPECT_EQ(alphaAt(140, 175), 0);
    EXPECT_NEAR(alphaAt(115, 145), 128, 1);
    EXPECT_NEAR(alphaAt(285, 255), 128, 1);
    EXPECT_NEAR(alphaAt(10, 10), 128, 1);
}

}
