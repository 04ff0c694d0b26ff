/*
 * Checks the graphics layer's rectangle arithmetic, affine transforms and path bounds against
 * hand-worked numbers. Each test builds values from literal coordinates, runs one operation and
 * compares the result. Results from integer arithmetic must match exactly; results that pass
 * through sines, cosines or curves only need to fall within a small tolerance. The transform tests
 * fix the order of composition: a step added with translatedBy, rotatedBy or scaledBy acts on the
 * point before the steps already in the transform, and the argument of concat acts after the
 * receiver.
 */
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Path.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace platform;

TEST(Geometry, IntegralMovesEdgesOutwardToWholeNumbers)
{
    struct Case {
        Rect input;
        Rect expected;
    };
    const Case cases[] = {
        { { 0, 0, 400, 133.33 }, { 0, 0, 400, 134 } },
        { { 0.5, 0.5, 1, 1 }, { 0, 0, 2, 2 } },
        { { -1.5, 2.2, 3, 0.1 }, { -2, 2, 4, 1 } },
        { { 10, 10, -5, -5 }, { 5, 5, 5, 5 } },
        { { 3, 4, 5, 6 }, { 3, 4, 5, 6 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.input.integral(), c.expected) << c.input.origin.x << "," << c.input.size.height;
}

TEST(Geometry, RectQueries)
{
    Rect r { 10, 20, 30, 40 };
    // Each side moves in by the inset, so the width shrinks by twice dx: 30 - 10 = 20 and 40 - 20
    // = 20.
    EXPECT_EQ(r.insetBy(5, 10), Rect(15, 30, 20, 20));
    EXPECT_TRUE(r.containsPoint({ 10, 20 }));
    // The minimum edge counts as inside and the maximum edge (10 + 30 = 40) does not, so a
    // rectangle that only touches at x = 40 has an empty intersection and does not intersect.
    EXPECT_FALSE(r.containsPoint({ 40, 20 }));
    EXPECT_EQ(r.intersection({ 30, 50, 100, 100 }), Rect(30, 50, 10, 10));
    EXPECT_TRUE(r.intersection({ 40, 0, 5, 5 }).isEmpty());
    EXPECT_FALSE(r.intersects({ 40, 20, 5, 5 }));
    // The union spans from the smaller minimum to the larger maximum: 0 to 40 across and 0 to 60
    // down.
    EXPECT_EQ(r.unionWith({ 0, 0, 1, 1 }), Rect(0, 0, 40, 60));
    EXPECT_DOUBLE_EQ(r.midX(), 25);
    EXPECT_DOUBLE_EQ(r.maxY(), 60);
}

TEST(AffineTransform, StepsAddedLaterApplyFirst)
{
    // The rotation was added last, so it acts first: (1, 0) turns to (0, 1), then the translation
    // moves it to (10, 1).
    auto t = AffineTransform().translatedBy(10, 0).rotatedBy(std::numbers::pi / 2);
    Point p = t.apply(Point { 1, 0 });
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    auto scaled = AffineTransform::translation(5, 5).scaledBy(2, 3);
    EXPECT_EQ(scaled.apply(Point { 1, 1 }), (Point { 7, 8 }));
    auto joined = AffineTransform::scaling(2, 2).concat(AffineTransform::translation(1, 0));
    // Scaling runs before the concatenated translation: (1, 1) becomes (2, 2), then (3, 2).
    EXPECT_EQ(joined.apply(Point { 1, 1 }), (Point { 3, 2 }));
}

TEST(AffineTransform, InverseUndoesAndDegenerateHasNone)
{
    auto t = AffineTransform::rotation(0.3).translatedBy(4, -2).scaledBy(2, 0.5);
    auto inverse = t.inverted();
    ASSERT_TRUE(inverse);
    Point back = inverse->apply(t.apply(Point { 3, 7 }));
    EXPECT_NEAR(back.x, 3, 1e-12);
    EXPECT_NEAR(back.y, 7, 1e-12);
    // A zero scale on one axis leaves nothing to invert, so inverted() gives an empty result.
    EXPECT_FALSE(AffineTransform::scaling(0, 1).inverted());
    // A quarter turn sends (x, y) to (-y, x), so the corners of 10 x 20 land between x = -20 and 0
    // and y = 0 and 10. The result is the box around the turned corners.
    Rect turned = AffineTransform::rotation(std::numbers::pi / 2).apply(Rect { 0, 0, 10, 20 });
    EXPECT_NEAR(turned.minX(), -20, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.width(), 20, 1e-9);
    EXPECT_NEAR(turned.height(), 10, 1e-9);
}

TEST(Path, ShapesBoundTheirRectanglesAndTransform)
{
    Path path;
    path.addEllipseInRect({ 10, 20, 40, 20 });
    Rect box = path.boundingBox();
    EXPECT_NEAR(box.minX(), 10, 1e-9);
    EXPECT_NEAR(box.maxX(), 50, 1e-9);
    EXPECT_NEAR(box.minY(), 20, 1e-9);
    EXPECT_NEAR(box.maxY(), 40, 1e-9);
    Path rounded;
    // The corner radius of 20 is more than half of the 10-point side. The asserted bounds still
    // stay within the rectangle, shifted by 5 once it is translated.
    rounded.addRoundedRect({ 0, 0, 10, 10 }, 20);
    auto moved = rounded.transformedBy(AffineTransform::translation(5, 5)).boundingBox();
    EXPECT_NEAR(moved.minX(), 5, 1e-9);
    EXPECT_NEAR(moved.minY(), 5, 1e-9);
    EXPECT_NEAR(moved.maxX(), 15, 1e-9);
    EXPECT_NEAR(moved.maxY(), 15, 1e-9);
}

TEST(Path, ArcsRunTheWayTheirDirectionSays)
{
    Path counterClockwise;
    // Both arcs start at angle 0 and end at a quarter turn on a radius of 10, so each ends at (0,
    // 10). The last argument chooses the direction.
    counterClockwise.addArc({ 0, 0 }, 10, 0, std::numbers::pi / 2, false);
    Path clockwise;
    clockwise.addArc({ 0, 0 }, 10, 0, std::numbers::pi / 2, true);
    // A quarter turn upward stays in the first quadrant; the other way round sweeps three quarters.
    EXPECT_GE(counterClockwise.boundingBox().minY(), -1e-9);
    EXPECT_GE(counterClockwise.boundingBox().minX(), -1e-9);
    EXPECT_LT(clockwise.boundingBox().minY(), -9);
    EXPECT_LT(clockwise.boundingBox().minX(), -9);
    // The sweep direction changes only the path between the ends, not the current point that is
    // left behind.
    EXPECT_NEAR(clockwise.currentPoint().x, 0, 1e-9);
    EXPECT_NEAR(clockwise.currentPoint().y, 10, 1e-9);
}
