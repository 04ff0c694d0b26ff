#include "GLViewFixture.h"

#include <cmath>

namespace {

class CRenderElementTest : public GLViewFixture {
protected:
    // The element in plain red over the white clear.
    platform::Image drawRed(const platform::Rect& rect)
    {
        return redraw([rect] {
            CRenderElement element;
            element.setMDisaplayRect(rect);
            glDisable(GL_TEXTURE_2D);
            glColor4f(1, 0, 0, 1);
            element.drawSelf(0);
            glColor4f(1, 1, 1, 1);
            glEnable(GL_TEXTURE_2D);
        });
    }
};

// Points are pixels here (320 x 480 at a scale of 1): a pixel is covered when its column and
// row lie between the truncated corners.
TEST_F(CRenderElementTest, EachCornerIsTruncatedSoAFractionalRectangleKeepsItsLastPixel)
{
    const platform::Rect cases[] = {
        { 10.6, 20.7, 20.6, 30.5 }, // fractions adding up to a whole pixel each way
        { 100.25, 50.9, 0.8, 10.2 }, // narrower than a pixel, across a pixel edge
        { 0.5, 0.5, 0.5, 0.5 }, { 3.9, 4.9, 50, 60 }, // whole size, fractional place
        { 40, 60, 25.99, 0.99 }, // whole place, fractional size: nothing gained
    };
    for (const auto& rect : cases) {
        const auto frame = drawRed(rect);
        const auto left = static_cast<int>(std::trunc(rect.origin.x));
        const auto top = static_cast<int>(std::trunc(rect.origin.y));
        const auto right = static_cast<int>(std::trunc(rect.origin.x + rect.size.width));
        const auto bottom = static_cast<int>(std::trunc(rect.origin.y + rect.size.height));
        int wrong = 0;
        for (int y = 0; y < frame.pixelHeight(); ++y) {
            for (int x = 0; x < frame.pixelWidth(); ++x) {
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                wrong += pixel(frame, x, y) != (inside ? red : white);
            }
        }
        EXPECT_EQ(wrong, 0) << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << " x "
                            << rect.size.height;
    }
}

}
