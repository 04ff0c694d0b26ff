#include "Classes/CaptureController/Common/PointOfInterest.h"

#include <gtest/gtest.h>

using platform::Point;
using platform::Size;

namespace {

// Corners and centres of the visible part of the sensor, worked out by hand from the aspect-fill
// crop: a wide view crops the sensor's picture at top and bottom, a tall one at the sides.
TEST(PointOfInterest, MapsTheVisibleCropOfTheSensorOntoTheView)
{
    struct Case {
        Point touch;
        Size preview;
        bool mirrored;
        std::optional<Size> aperture;
        Point expected;
    };
    const Case cases[] = {
        { { 200, 150 }, { 400, 300 }, false, Size { 640, 480 }, { 0.5, 0.5 } },
        { { 0, 0 }, { 400, 300 }, false, Size { 640, 480 }, { 0.21875, 1.0 } },
        { { 400, 300 }, { 400, 300 }, false, Size { 640, 480 }, { 0.78125, 0.0 } },
        { { 160, 240 }, { 320, 480 }, false, Size { 640, 480 }, { 0.5, 0.5 } },
        { { 0, 0 }, { 320, 480 }, false, Size { 640, 480 }, { 0.0, 1.0 - 20.0 / 360.0 } },
        { { 0, 0 }, { 320, 480 }, true, Size { 640, 480 }, { 0.0, 20.0 / 360.0 } },
        { { 10, 20 }, { 320, 480 }, false, std::nullopt, { 0.5, 0.5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.touch.x << "," << c.touch.y << " in " << c.preview.width << "x"
                                        << c.preview.height << (c.mirrored ? " mirrored" : ""));
        const Point point = pointOfInterestForPreviewPoint(c.touch, c.preview, c.mirrored, c.aperture);
        EXPECT_NEAR(point.x, c.expected.x, 1e-9);
        EXPECT_NEAR(point.y, c.expected.y, 1e-9);
    }
}

}
