/*
 * Tests Texture2D, which turns an image, raw texels or rendered text into a GL texture padded to
 * power-of-two sizes and draws it into rectangles. Every test needs the fixture's GL context to be
 * current, with vertex and texture-coordinate arrays enabled, before it makes a texture. drawn
 * renders into an offscreen 128 x 128 RGBA framebuffer with a y-up orthographic projection and
 * reads the result back, so at counts rows from the bottom. The cases check sizes, content
 * coordinates and pixel formats, upright drawing of opaque and alpha pictures, alpha-only masks,
 * failure on a null image or a rejected format, and text coverage.
 */
#include "Classes/ImageEdit/ColorSplash/Texture2D.h"
#include "Platform/GL/GLBindGuard.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Image.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using RGBA = std::array<int, 4>;

// Top half red, bottom half blue; with alpha, the right half is half transparent.
platform::Image picture(int width, int height, bool alpha)
{
    auto pixels = platform::PixelBuffer::allocate(
        width, height, alpha ? platform::PixelFormat::RGBAPremultiplied : platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            // Premultiplied storage: a half-transparent red pixel holds red 128 with alpha 128.
            const std::uint8_t a = alpha && x >= width / 2 ? 128 : 255;
            p[0] = y < height / 2 ? a : 0;
            p[1] = 0;
            p[2] = y < height / 2 ? 0 : a;
            p[3] = a;
        }
    return platform::Image(pixels);
}

// Coverage only: the top half covered, the bottom half not.
platform::Image mask(int width, int height)
{
    // An Alpha8 context, so the resulting image carries coverage only.
    auto context = platform::BitmapContext::create(width, height, platform::BitmapLayout::Alpha8);
    context->setFillColor(platform::Color { 1, 1, 1, 1 });
    // A bitmap context's y grows upwards: its upper half is the picture's top.
    context->fillRect({ 0, height / 2.0, static_cast<double>(width), height / 2.0 });
    return *context->makeImage();
}

class Texture2DTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context);
        ASSERT_TRUE(platform::GLContext::setCurrentContext(context));
        // Enables client-side vertex and texture-coordinate arrays for the draws these tests make.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    void TearDown() override { (void)platform::GLContext::setCurrentContext(nullptr); }

    // Draws the texture into a 128 x 128 framebuffer with y growing upwards; the pixel at (x, y).
    static std::vector<std::uint8_t> drawn(const Texture2D& texture, const std::vector<platform::Rect>& rects)
    {
        auto colour = platform::GLRenderbuffer::generate();
        auto target = platform::GLFramebuffer::generate();
        platform::GLRenderbufferBinding storage(colour);
        // Offscreen colour storage, so the pixels read back do not depend on any window.
        glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 128, 128);
        platform::GLFramebufferBinding bind(target);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour.name());
        glViewport(0, 0, 128, 128);
        // Cleared to transparent black, so pixels outside the rects read as (0, 0, 0, 0).
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, 128, 0, 128, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With GL_REPLACE the texture's colour and alpha are written unchanged, so the pixels read
        // back are the texels themselves.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        texture.drawInRects(rects);
        std::vector<std::uint8_t> pixels(128 * 128 * 4);
        glReadPixels(0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static RGBA at(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        // Rows are counted from the bottom, the order in which glReadPixels returns them.
        const std::uint8_t* p = &pixels[(y * 128 + x) * 4];
        return { p[0], p[1], p[2], p[3] };
    }

    std::shared_ptr<platform::GLContext> context = platform::GLContext::create();
};

TEST_F(Texture2DTest, APictureIsPaddedToPowersOfTwoAndHalvedAboveTheLimit)
{
    struct Case {
        int width, height;
        bool alpha;
        std::uint32_t wide, high;
        double contentWidth, contentHeight;
        float maxS, maxT;
        std::int32_t format;
    };
    // A 300 x 200 picture pads to 512 x 256, so maxS = 300/512 = 0.5859375 and maxT = 200/256 =
    // 0.78125. A 2048 x 1536 picture is over the limit, so it is halved to 1024 x 768 inside a
    // 1024 x 1024 texture, giving maxT 0.75. The expected format is 2 for the opaque picture and 1
    // for the pictures with alpha.
    for (const auto& c : { Case { 300, 200, false, 512, 256, 300, 200, 0.5859375f, 0.78125f, 2 },
             Case { 2048, 1536, true, 1024, 1024, 1024, 768, 1.0f, 0.75f, 1 },
             Case { 1, 1, true, 1, 1, 1, 1, 1.0f, 1.0f, 1 } }) {
        auto texture = Texture2D::initWithImageFilter(picture(c.width, c.height, c.alpha), GL_LINEAR);
        ASSERT_TRUE(texture);
        EXPECT_NE(texture->name(), 0u);
        EXPECT_EQ(texture->pixelsWide(), c.wide) << c.width;
        EXPECT_EQ(texture->pixelsHigh(), c.high) << c.width;
        EXPECT_EQ(texture->contentSize().width, c.contentWidth) << c.width;
        EXPECT_EQ(texture->contentSize().height, c.contentHeight) << c.width;
        EXPECT_FLOAT_EQ(texture->maxS(), c.maxS) << c.width;
        EXPECT_FLOAT_EQ(texture->maxT(), c.maxT) << c.width;
        EXPECT_EQ(texture->pixelFormat(), c.format) << c.width;
    }
}

TEST_F(Texture2DTest, DrawsUprightInARectangleWithYUpwards)
{
    for (bool alpha : { false, true }) {
        auto texture = Texture2D::initWithImageFilter(picture(40, 30, alpha), GL_NEAREST);
        ASSERT_TRUE(texture);
        // Two rectangles in one draw, each with the whole picture.
        const auto pixels = drawn(*texture, { { 10, 20, 100, 50 }, { 10, 80, 40, 30 } });
        // The picture's top row at y = 70, its bottom at y = 20.
        EXPECT_EQ(at(pixels, 20, 68), (RGBA { 255, 0, 0, 255 })) << alpha;
        // Rect (10, 20, 100, 50) spans y 20 to 70: the red top is just below 70 and the blue
        // bottom just above 20, with nothing at y 72 or to the left of x 10.
        EXPECT_EQ(at(pixels, 20, 22), (RGBA { 0, 0, 255, 255 })) << alpha;
        EXPECT_EQ(at(pixels, 20, 72), (RGBA { 0, 0, 0, 0 })) << alpha;
        EXPECT_EQ(at(pixels, 5, 40), (RGBA { 0, 0, 0, 0 })) << alpha;
        // x 100 falls in the picture's right half, where the alpha version has alpha 128.
        EXPECT_EQ(at(pixels, 100, 68)[3], alpha ? 128 : 255);
        // The second rect, (10, 80, 40, 30), gets the whole picture as well, red at its top and
        // blue at its bottom.
        EXPECT_EQ(at(pixels, 12, 108), (RGBA { 255, 0, 0, 255 })) << alpha;
        EXPECT_EQ(at(pixels, 12, 81), (RGBA { 0, 0, 255, 255 })) << alpha;
        EXPECT_EQ(at(pixels, 60, 95), (RGBA { 0, 0, 0, 0 })) << alpha;
    }
}

TEST_F(Texture2DTest, AMaskBecomesAnAlphaTextureOfItsCoverage)
{
    // The 40 x 32 mask pads to 64 pixels wide, so maxS = 40/64 = 0.625, and it becomes an A8
    // texture.
    auto texture = Texture2D::initWithImageFilter(mask(40, 32), GL_NEAREST);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixelFormat(), Texture2D::kTexture2DPixelFormat_A8);
    EXPECT_EQ(texture->pixelsWide(), 64u);
    EXPECT_FLOAT_EQ(texture->maxS(), 0.625f);
    const auto pixels = drawn(*texture, { { 10, 20, 100, 50 } });
    EXPECT_EQ(at(pixels, 20, 68)[3], 255); // the covered top
    EXPECT_EQ(at(pixels, 20, 22)[3], 0);
    EXPECT_EQ(at(pixels, 100, 50)[3], 255);
}

TEST_F(Texture2DTest, FailuresAreValues)
{
    pelmo::test::ConsoleCapture console;
    // A missing image yields no texture and logs "Image is Null".
    EXPECT_FALSE(Texture2D::initWithImageFilter(std::nullopt, GL_LINEAR));
    EXPECT_NE((console.output() + console.error()).find("Image is Null"), std::string::npos);
    const std::array<std::uint8_t, 4> texel { 1, 2, 3, 4 };
    // A format value the class rejects yields no texture.
    EXPECT_FALSE(Texture2D::initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(
        texel.data(), 4, 1, 1, { 1, 1 }, GL_LINEAR));
    // A 2 x 2 A8 texture with content size 2 x 1 has maxT = 1/2, which its description prints as
    // coordinates (1.00, 0.50).
    auto made = Texture2D::initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(
        texel.data(), Texture2D::kTexture2DPixelFormat_A8, 2, 2, { 2, 1 }, GL_LINEAR);
    ASSERT_TRUE(made);
    EXPECT_FLOAT_EQ(made->maxT(), 0.5f);
    EXPECT_NE(made->description().find("| Dimensions = 2x2 | Coordinates = (1.00, 0.50)>"), std::string::npos);
}

TEST_F(Texture2DTest, TextIsWhiteCoverageInAnAlphaTexture)
{
    auto texture = Texture2D::initWithStringDimensionsAlignmentFontNameFontSize(
        "Splash", { 100, 30 }, platform::TextAlignment::Left, "Helvetica", 20);
    ASSERT_TRUE(texture);
    // A 100 x 30 text box pads to a 128 x 32 texture.
    EXPECT_EQ(texture->pixelsWide(), 128u);
    EXPECT_EQ(texture->pixelsHigh(), 32u);
    EXPECT_EQ(texture->pixelFormat(), Texture2D::kTexture2DPixelFormat_A8);
    // Blending by source alpha draws the text's coverage; a pixel counts as covered where its
    // alpha is above 128.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const auto pixels = drawn(*texture, { { 0, 0, 128, 32 } });
    glDisable(GL_BLEND);
    int covered = 0;
    int coveredAtTop = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x)
            if (at(pixels, x, y)[3] > 128) {
                ++covered;
                // Rows 16 and up form the upper half, since rows are counted from the bottom.
                coveredAtTop += y >= 16;
            }
    EXPECT_GT(covered, 50);
    // Text starts at the top of the texture, which is drawn at the rectangle's top.
    EXPECT_GT(coveredAtTop, covered / 2);
}

}
