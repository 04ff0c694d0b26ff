/*
 * Tests BitmapContext, a drawing surface over pixel memory with 4 or 1 bytes per pixel. The tests
 * cover creating and wrapping caller memory in several layouts, fills, strokes, clips, transforms
 * with saved state, image drawing with orientation and interpolation, text, and Font measuring and
 * truncation. A plain bitmap context has y up, so user y 0 is the last memory row. An image
 * context has y down and scales points to pixels. Pictures leave through makeImage; one test also
 * writes PNG bytes that a Python script with PIL reads back.
 */
#include "Platform/Graphics/BitmapContext.h"
#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace platform;
using pelmo::test::ScratchFolder;

namespace {

const std::uint8_t* pixel(BitmapContext& context, int x, int y)
{
    // Rows lie bytesPerRow apart, with row 0 first in memory, and each pixel takes 4 bytes; this
    // only fits 4-byte layouts.
    return context.data() + y * context.bytesPerRow() + x * 4;
}

std::vector<std::uint8_t> bytesAt(BitmapContext& context, int x, int y)
{
    const std::uint8_t* p = pixel(context, x, y);
    return { p[0], p[1], p[2], p[3] };
}

// Count of pixels with any ink inside the rectangle of device pixels.
int inkIn(BitmapContext& context, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += pixel(context, x, y)[3] != 0;
    return count;
}

const Color red { 1, 0, 0, 1 };

}

TEST(BitmapContext, RedTopHalfStaysOnTopThroughImageAndPng)
{
    struct Case {
        const char* name;
        std::unique_ptr<BitmapContext> context;
        Rect topHalf;
    };
    // Both cases give 20 x 10 pixels: the image context is 10 x 5 points at scale 2. The y-up top
    // half starts at y 5; the y-down one starts at y 0 and is 2.5 points high, which is 5 pixels.
    Case cases[] = {
        { "bitmap context, y up", BitmapContext::create(20, 10), { 0, 5, 20, 5 } },
        { "image context, y down", BitmapContext::createImageContext({ 10, 5 }, false, 2.0), { 0, 0, 10, 2.5 } },
    };
    ScratchFolder folder;
    for (auto& c : cases) {
        ASSERT_TRUE(c.context) << c.name;
        c.context->setFillColor(red);
        c.context->fillRect(c.topHalf);
        auto image = c.context->makeImage();
        ASSERT_TRUE(image);
        auto file = folder / "half.png";
        pelmo::test::writeFileBytes(file, image->pngData());
        // PIL counts rows from the top, so red at (3, 1) and a clear pixel at (3, 8) show that the
        // red half stayed on top.
        auto seen = pelmo::test::runPython(
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
            "print(*im.size, *im.getpixel((3, 1)), *im.getpixel((3, 8)))",
            { file.string() });
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(*seen, "20 10 255 0 0 255 0 0 0 0\n") << c.name;
    }
}

TEST(BitmapContext, WrapsCallerMemoryInTheHandsetsByteOrders)
{
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 0);
    // 4 x 4 pixels with 16 bytes per row, RGBA with premultiplied alpha last.
    auto context = BitmapContext::wrap(rgba.data(), 4, 4, 16, BitmapLayout::RGBAPremultipliedLast);
    ASSERT_TRUE(context);
    context->setFillColor({ 1.0, 0.5, 0.0, 1.0 });
    context->fillRect({ 0, 0, 2, 4 });
    context->setFillColor({ 0.0, 0.0, 1.0, 0.5 });
    context->fillRect({ 2, 0, 2, 4 });
    // Orange is stored as 255, 128, 0, 255, with 0.5 rounding to 128. Blue at alpha 0.5 is
    // premultiplied to 128 blue and 128 alpha.
    EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 16)),
        (std::vector<std::uint8_t> { 255, 128, 0, 255, 255, 128, 0, 255, 0, 0, 128, 128, 0, 0, 128, 128 }));

    std::vector<std::uint8_t> rgbx(4 * 2 * 4, 0xFF);
    // The fourth byte of each pixel is skipped; the memory starts filled with 0xFF to show which
    // bytes change.
    auto opaque = BitmapContext::wrap(rgbx.data(), 4, 2, 16, BitmapLayout::RGBXSkipLast);
    ASSERT_TRUE(opaque);
    opaque->setFillColor({ 0.2, 0.4, 0.6, 1.0 });
    opaque->fillRect({ 0, 0, 1, 1 });
    // Bottom-left in user space is the first pixel of the last row.
    EXPECT_EQ(rgbx[16], 51);
    EXPECT_EQ(rgbx[17], 102);
    EXPECT_EQ(rgbx[18], 153);
    EXPECT_EQ(rgbx[0], 0xFF);

    std::vector<std::uint8_t> alpha(8 * 2, 0);
    // One byte of coverage per pixel, with 8 bytes per row.
    auto mask = BitmapContext::wrap(alpha.data(), 8, 2, 8, BitmapLayout::Alpha8);
    ASSERT_TRUE(mask);
    mask->setFillColor(Color::white(1.0, 1.0));
    // User row 1 is memory row 0 in this y-up context, so byte 0 is filled and byte 8, the first
    // byte of memory row 1, stays clear.
    mask->fillRect({ 0, 1, 8, 1 });
    EXPECT_EQ(alpha[0], 255);
    EXPECT_EQ(alpha[8], 0);
    // Its picture is a mask: coverage without colour.
    const auto image = mask->makeImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isMask());
    EXPECT_TRUE(image->hasAlpha());
    // The mask image keeps coverage in the fourth byte of each pixel, with its rows counted from
    // the top, and leaves the colour bytes at 0.
    EXPECT_EQ(image->pixels().row(0)[3], 255);
    EXPECT_EQ(image->pixels().row(1)[3], 0);
    EXPECT_EQ(image->pixels().row(0)[0], 0);
}

TEST(BitmapContext, RefusesSizesAndRowsItCannotDraw)
{
    std::vector<std::uint8_t> memory(64);
    // Zero or negative sizes are refused.
    EXPECT_FALSE(BitmapContext::create(0, 10));
    EXPECT_FALSE(BitmapContext::create(10, -1));
    // 8 bytes per row is shorter than 4 pixels of 4 bytes each.
    EXPECT_FALSE(BitmapContext::wrap(memory.data(), 4, 4, 8, BitmapLayout::RGBAPremultipliedLast));
    EXPECT_FALSE(BitmapContext::wrap(memory.data(), 3, 3, 3, BitmapLayout::Alpha8));
    EXPECT_FALSE(BitmapContext::wrap(nullptr, 2, 2, 8, BitmapLayout::RGBAPremultipliedLast));
}

TEST(BitmapContext, ImagesDrawInBothConventions)
{
    // A 1 x 2 picture: red above blue.
    auto source = BitmapContext::createImageContext({ 1, 2 }, true, 1.0);
    source->setFillColor(red);
    source->fillRect({ 0, 0, 1, 1 });
    source->setFillColor({ 0, 0, 1, 1 });
    source->fillRect({ 0, 1, 1, 1 });
    auto picture = source->makeImage();
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->hasAlpha());

    auto bitmap = BitmapContext::create(2, 4);
    // In a y-up 2 x 4 bitmap, the picture's red top lands in memory row 0, the top, and blue lands
    // in row 3, so the image is not flipped.
    bitmap->drawImage({ 0, 0, 2, 4 }, *picture);
    EXPECT_EQ(bytesAt(*bitmap, 0, 0), (std::vector<std::uint8_t> { 255, 0, 0, 255 }));
    EXPECT_EQ(bytesAt(*bitmap, 1, 3), (std::vector<std::uint8_t> { 0, 0, 255, 255 }));

    // Turned clockwise, red comes to the right; an image context draws it that way up.
    auto turned = picture->withOrientation(ImageOrientation::Right);
    // Orientation Right swaps the sides: 1 x 2 becomes 2 x 1.
    EXPECT_EQ(turned.size(), (Size { 2, 1 }));
    auto upright = BitmapContext::createImageContext({ 2, 1 }, false, 1.0);
    upright->drawImageInRect(turned, { 0, 0, 2, 1 });
    EXPECT_EQ(bytesAt(*upright, 0, 0), (std::vector<std::uint8_t> { 0, 0, 255, 255 }));
    EXPECT_EQ(bytesAt(*upright, 1, 0), (std::vector<std::uint8_t> { 255, 0, 0, 255 }));
}

TEST(BitmapContext, InterpolationQualityChoosesTheFilter)
{
    auto source = BitmapContext::createImageContext({ 2, 1 }, true, 1.0);
    source->setFillColor(Color::white(1.0));
    source->fillRect({ 1, 0, 1, 1 });
    // A 2 x 1 picture, clear on the left and white on the right.
    auto picture = *source->makeImage();
    auto distinctValues = [&](InterpolationQuality quality) {
        auto target = BitmapContext::create(40, 1);
        target->setInterpolationQuality(quality);
        target->drawImage({ 0, 0, 40, 1 }, picture);
        std::set<int> values;
        for (int x = 0; x < 40; ++x)
            values.insert(pixel(*target, x, 0)[0]);
        return values.size();
    };
    // Stretched to 40 pixels, nearest-neighbour keeps two values, while filtering blends new
    // values at the edge.
    EXPECT_EQ(distinctValues(InterpolationQuality::None), 2u);
    EXPECT_GT(distinctValues(InterpolationQuality::Low), 2u);
    EXPECT_GT(distinctValues(InterpolationQuality::High), 2u);
}

TEST(BitmapContext, ClipsToRectsAndPathsUntilRestored)
{
    auto context = BitmapContext::create(20, 20);
    context->setFillColor(red);
    context->saveGState();
    context->clipToRect({ 0, 0, 10, 20 });
    Path circle;
    circle.addEllipseInRect({ 0, 0, 20, 20 });
    // The clips intersect: only the part of the circle in the left half can take ink.
    context->clipToPath(circle);
    context->fillRect({ 0, 0, 20, 20 });
    EXPECT_EQ(inkIn(*context, 10, 0, 20, 20), 0);
    // The corner lies outside the circle.
    EXPECT_EQ(pixel(*context, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*context, 5, 10)[0], 255);
    context->restoreGState();
    context->fillRect({ 15, 0, 5, 20 });
    // restoreGState removed both clips, so the 5 x 20 strip fills all 100 of its pixels.
    EXPECT_EQ(inkIn(*context, 15, 0, 20, 20), 100);
}

TEST(BitmapContext, TransformsAndStateAreSavedAndRestored)
{
    auto context = BitmapContext::create(20, 20);
    context->saveGState();
    context->translateCTM(10, 10);
    context->rotateCTM(std::numbers::pi / 2);
    context->setFillColor(red);
    // A unit square at x 0..5, y 0..2 turned a quarter: x -2..0, y 0..5 around (10, 10).
    context->fillRect({ 0, 0, 5, 2 });
    // User x 8..10 and y 10..15 map to device columns 8 and 9 and rows 5 to 9, which is 10 pixels;
    // the whole-canvas count of 10 shows that nothing else was drawn.
    EXPECT_EQ(inkIn(*context, 8, 5, 10, 10), 10);
    EXPECT_EQ(inkIn(*context, 0, 0, 20, 20), 10);
    EXPECT_NEAR(context->ctm().tx, 10, 1e-12);
    context->restoreGState();
    // restoreGState restores the CTM along with the rest of the state.
    EXPECT_TRUE(context->ctm().isIdentity());
    context->fillRect({ 0, 0, 1, 1 });
    // The red fill colour was set after the save, so after the restore the fill is black again;
    // user (0, 0) is device row 19.
    EXPECT_EQ(bytesAt(*context, 0, 19), (std::vector<std::uint8_t> { 0, 0, 0, 255 }));
}

TEST(BitmapContext, StrokesEllipsesAndClears)
{
    auto context = BitmapContext::create(40, 40);
    context->setStrokeColor({ 0, 1, 0, 1 });
    context->setLineWidth(4);
    context->strokeEllipseInRect({ 4, 4, 32, 32 });
    // The centre has no ink, since the ellipse is only stroked.
    EXPECT_EQ(pixel(*context, 20, 20)[3], 0);
    // Device row 4 is user y 35 to 36, inside the 4-pixel line centred on the ellipse's top at y
    // 36.
    EXPECT_EQ(pixel(*context, 20, 4)[1], 255);
    context->setFillColor(red);
    context->fillEllipseInRect({ 10, 10, 20, 20 });
    EXPECT_EQ(pixel(*context, 20, 20)[0], 255);
    // clearRect leaves every pixel without alpha.
    context->clearRect({ 0, 0, 40, 40 });
    EXPECT_EQ(inkIn(*context, 0, 0, 40, 40), 0);
}

TEST(BitmapContext, TextInkLandsWhereItIsDrawnAndStaysUpright)
{
    auto context = BitmapContext::createImageContext({ 120, 30 }, false, 1.0);
    Font font = Font::systemFont(20);
    context->setFillColor(Color::white(0.0));
    Size drawn = context->drawTextInRect("T", { 0, 0, 120, 30 }, font, TextAlignment::Right);
    EXPECT_GT(drawn.width, 5);
    // With right alignment, all ink lies in the last 30 pixels.
    EXPECT_EQ(inkIn(*context, 0, 0, 90, 30), 0);
    EXPECT_GT(inkIn(*context, 100, 0, 120, 30), 20);

    // In a y-up bitmap context, glyphs still stand upright: a T's bar is at its top.
    auto bitmap = BitmapContext::create(40, 40);
    bitmap->setFillColor(Color::white(0.0));
    bitmap->showTextAtPoint("T", { 10, 10 }, Font::named("Verdana", 24));
    // Finds the highest and lowest device rows that have alpha above half.
    int top = 40, bottom = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (pixel(*bitmap, x, y)[3] > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    int barWidth = 0, stemWidth = 0;
    for (int x = 0; x < 40; ++x) {
        barWidth += pixel(*bitmap, x, top)[3] > 128;
        stemWidth += pixel(*bitmap, x, bottom)[3] > 128;
    }
    // The top row is the bar and the bottom row the stem; a wider bar shows the glyph stands
    // upright.
    EXPECT_GT(barWidth, 2 * stemWidth);
    EXPECT_LT(bottom, 30); // the baseline is 10 above the bottom edge
}

TEST(Font, MeasuresShrinksAndTruncates)
{
    Font font = Font::systemFont(20);
    EXPECT_GT(font.widthOfText("Pelmo camera"), font.widthOfText("Pelmo"));
    // Width scales in proportion to the point size.
    EXPECT_NEAR(font.withSize(10).widthOfText("Pelmo"), font.widthOfText("Pelmo") / 2, 0.01);
    EXPECT_GT(font.lineHeight(), 20);
    EXPECT_LT(font.descender(), 0);
    double fitted = font.fittingPointSize("A fairly long copyright line", 100, 5);
    EXPECT_LT(fitted, 20);
    EXPECT_LE(font.withSize(fitted).widthOfText("A fairly long copyright line"), 100);
    // Text too wide even at the minimum gets the minimum, 5; text that already fits keeps the
    // font's size, 20.
    EXPECT_EQ(font.fittingPointSize("A fairly long copyright line", 10, 5), 5);
    EXPECT_EQ(font.fittingPointSize("Hi", 100, 5), 20);

    const std::string text = "Sunset over the harbour";
    for (auto mode :
        { LineBreakMode::TailTruncation, LineBreakMode::HeadTruncation, LineBreakMode::MiddleTruncation }) {
        std::string cut = font.truncated(text, 120, mode);
        EXPECT_LE(font.widthOfText(cut), 120);
        // Every truncated result keeps the same marker string and fits the width.
        EXPECT_NE(cut.find("\xE2\x80\xA6"), std::string::npos);
    }
    // Tail truncation keeps the start and head truncation keeps the end; text that fits comes back
    // unchanged.
    EXPECT_TRUE(font.truncated(text, 120, LineBreakMode::TailTruncation).starts_with("Sun"));
    EXPECT_TRUE(font.truncated(text, 120, LineBreakMode::HeadTruncation).ends_with("harbour"));
    EXPECT_EQ(font.truncated("Hi", 120, LineBreakMode::TailTruncation), "Hi");
}
