/*
 * Renders VKBadgeView at scale 2 and compares where the white number's ink falls with a plain
 * centred rendering of the same number in the fitted font. A single digit must share that centre,
 * while two digits must sit one point (two pixels) lower and fit within 16 points. whiteInk
 * reduces an image to a brightness-weighted centroid plus the horizontal extent of strongly white
 * pixels; badge and centredNumber produce the two images it compares.
 */
#include "Classes/Model/VKBadgeView.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Compositor.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

constexpr double scale = 2.0;
const Rect badgeBounds { 0, 0, 22, 22 };

// Where the white of the number lies inside the disc's ring: its weighted centre and its extent.
struct Ink {
    double x = 0, y = 0;
    // The extent starts inverted, so the first strongly white pixel sets both ends.
    int left = 1 << 20, right = -1;
};

Ink whiteInk(const Image& image)
{
    Ink ink;
    double total = 0;
    const PixelBuffer& pixels = image.pixels();
    // At scale 2, eight pixels drop the outer four points of the 22-point square.
    const int inset = 8;
    for (int y = inset; y < pixels.height() - inset; ++y) {
        for (int x = inset; x < pixels.width() - inset; ++x) {
            const std::uint8_t* p = pixels.row(y) + x * 4;
            // Whiteness is the smallest channel minus 100, so the red disc, with its low green,
            // counts 0, while a pixel with a minimum of 180 weighs 80.
            double white = std::max(0, std::min({ p[0], p[1], p[2] }) - 100);
            if (white == 0)
                continue;
            ink.x += white * x;
            ink.y += white * y;
            total += white;
            // Only pixels with a minimum channel over 200 set the extent, so faint anti-aliased
            // edges do not widen it.
            if (white > 100) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    ink.x /= total;
    ink.y /= total;
    return ink;
}

Image badge(int number)
{
    auto view = VKBadgeView::initWithFrame(badgeBounds);
    view->setContentScaleFactor(scale);
    view->setBageNumber(number);
    return *Compositor::renderView(*view, scale);
}

// The number as plain centred text of the fitted size, over black, without the badge's drop.
Image centredNumber(int number)
{
    auto text = std::to_string(number);
    auto font = Font::systemFont(Font::systemFont(16).fittingPointSize(text, 16, 10));
    auto size = font.sizeOfText(text);
    // The text rect is capped at 16 points wide and centred in the 22-point bounds.
    double width = std::min(size.width, 16.0);
    auto context = BitmapContext::createImageContext(badgeBounds.size, true, scale);
    context->setFillColor({ 1, 1, 1, 1 });
    context->drawTextInRect(text, { (22 - width) / 2, (22 - size.height) / 2, width, size.height }, font,
        TextAlignment::Center, LineBreakMode::Clip);
    return *context->makeImage();
}

}

TEST(VKBadgeView, NumbersAreCentredOnTheDiscAndTwoDigitsSitOnePointLower)
{
    auto view = VKBadgeView::initWithFrame(badgeBounds);
    EXPECT_EQ(view->mBadgeNumber(), 0);
    EXPECT_FALSE(view->backgroundColor());

    auto nine = badge(9);
    // Row 22, column 9 at scale 2 is the point (4.5, 11), on the disc to the left of the digit.
    const std::uint8_t* disc = nine.pixels().row(22) + 9 * 4;
    EXPECT_GT(disc[0], 180) << "the red disc is drawn";
    EXPECT_LT(disc[1], 60);
    auto nineInk = whiteInk(nine);
    auto nineCentred = whiteInk(centredNumber(9));
    EXPECT_NEAR(nineInk.x, nineCentred.x, 0.1);
    EXPECT_NEAR(nineInk.y, nineCentred.y, 0.1);

    auto ten = whiteInk(badge(10));
    auto tenCentred = whiteInk(centredNumber(10));
    EXPECT_NEAR(ten.x, tenCentred.x, 0.1);
    // scale pixels equal one point, so two-digit numbers are drawn about 2 pixels lower than plain
    // centring.
    EXPECT_NEAR(ten.y - tenCentred.y, scale, 0.25) << "one point lower";
    EXPECT_LE(ten.right - ten.left + 1, 16 * scale) << "shrunk to fit 16 points";
}
