/*
 * Checks the buffer renderer against itself and against simple expectations: the tile size it
 * picks, how a picture is padded into a power-of-two texture, that mode 1 (the tiled render, by
 * the test names) gives the same colours as mode 0 (one pass), that rendering in place matches
 * rendering into a separate buffer, and that a large tiled render leaves alpha at zero. The
 * helpers read a texture back through a temporary framebuffer, run renderImageToBuffer into a
 * prefilled buffer, and clear alpha so that comparisons look only at colour. Each test sets
 * non-power-of-two support on EffectPipeline before it loads or renders anything that depends on
 * it.
 */
#include "RenderingFixture.h"

#include "Classes/ImageEdit/Rendering/BufferRendering.h"
#include "Platform/GL/GLBindGuard.h"
#include "Platform/GL/GLObject.h"

#include <string>

namespace {

class BufferRenderingTest : public RenderingFixture {
protected:
    // The texture's pixels, read through a framebuffer it is attached to.
    static Pixels textureContents(GLuint texture, int width, int height)
    {
        // A fresh framebuffer is made for each read and the texture is attached as its colour
        // attachment, so glReadPixels reads that texture's level 0 and not whatever was bound
        // before.
        auto framebuffer = platform::GLFramebuffer::generate();
        platform::GLFramebufferBinding bind(framebuffer);
        glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
        // Four bytes per pixel for GL_RGBA with GL_UNSIGNED_BYTE; the width is widened to size_t
        // before multiplying so that large sizes don't overflow int.
        Pixels pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static Pixels render(const Pixels& source, int width, int height, const _Effects& effects, int mode)
    {
        // The output is filled with 7 first, so any byte the renderer leaves unwritten differs
        // from a real result and shows up in comparisons.
        Pixels out(source.size(), 7);
        EXPECT_TRUE(BufferRendering::renderImageToBuffer(source.data(), width, height, out.data(), effects, mode));
        return out;
    }

    static Pixels withoutAlpha(Pixels pixels)
    {
        // Starts at index 3 and steps by 4 to clear each pixel's alpha byte, so the tests compare
        // colour only.
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 0;
        return pixels;
    }
};

TEST_F(BufferRenderingTest, TileSizeFollowsTheSmallerSide)
{
    struct Case {
        int width, height, tile;
    };
    // The expected tile is the largest power of two not above the smaller side, capped at 256: 200
    // x 100 gives 64, 63 x 300 gives 32, 255 x 4000 gives 128, and 3000 x 2000 stops at 256.
    for (const auto& c : { Case { 3000, 2000, 256 }, Case { 256, 256, 256 }, Case { 255, 4000, 128 },
             Case { 200, 100, 64 }, Case { 100, 100, 64 }, Case { 63, 300, 32 }, Case { 1, 1, 1 } })
        EXPECT_EQ(BufferRendering::tileSizeFor(c.width, c.height), c.tile) << c.width << "x" << c.height;
}

TEST_F(BufferRenderingTest, PaddingRepeatsTheEdgeOnlyWithoutNonPowerOfTwoTextures)
{
    constexpr int width = 427;
    constexpr int height = 320;
    const Pixels picture = testPicture(width, height);
    // With non-power-of-two textures off, each side is padded up: 427 and 320 both go to 512. s
    // and t become the used fractions, 427/512 and 320/512, which the quads' texture coordinates
    // carry.
    EffectPipeline::setNonPowerOfTwoSupported(false);
    ImageTexture padded = BufferRendering::loadImageTexture(picture.data(), width, height, true);
    ASSERT_NE(padded.texID, 0u);
    EXPECT_EQ(padded.width, 512);
    EXPECT_EQ(padded.height, 512);
    EXPECT_FLOAT_EQ(padded.s, 427.0f / 512.0f);
    EXPECT_FLOAT_EQ(padded.t, 320.0f / 512.0f);
    EXPECT_EQ(padded.actualWidth, width);
    EXPECT_EQ(padded.fullquad[3].s, padded.s);
    EXPECT_EQ(padded.flipquad[0].t, padded.t);

    const Pixels texels = textureContents(padded.texID, 512, 512);
    auto texel = [&](int x, int y) {
        return std::string(reinterpret_cast<const char*>(&texels[(y * 512 + x) * 4]), 4);
    };
    auto original = [&](int x, int y) {
        return std::string(reinterpret_cast<const char*>(&picture[(y * width + x) * 4]), 4);
    };
    // Runs two rows past the picture and checks columns width-1 to width+1. Padded rows must copy
    // the last picture row and padded columns the last picture column, so filtering at the edge
    // sees repeated pixels.
    for (int y = 0; y < height + 2; ++y) {
        const int row = std::min(y, height - 1);
        EXPECT_EQ(texel(0, y), original(0, row)) << y;
        EXPECT_EQ(texel(200, y), original(200, row)) << y;
        for (int x = width - 1; x < width + 2; ++x)
            ASSERT_EQ(texel(x, y), original(width - 1, row)) << x << "," << y;
    }

    // With non-power-of-two support the texture keeps the picture's exact size, s is exactly 1,
    // and the texels equal the source byte for byte.
    EffectPipeline::setNonPowerOfTwoSupported(true);
    const ImageTexture exact = BufferRendering::loadImageTexture(picture.data(), width, height, true);
    EXPECT_EQ(exact.width, width);
    EXPECT_EQ(exact.s, 1.0f);
    EXPECT_EQ(textureContents(exact.texID, width, height), picture);

    // A padded side above the texture limit makes no texture.
    EffectPipeline::setNonPowerOfTwoSupported(false);
    // 1100 x 800 pads to 2048 x 1024; no texture is made, yet the padded width is still reported.
    const Pixels large(1100 * 800 * 4, 9);
    const ImageTexture none = BufferRendering::loadImageTexture(large.data(), 1100, 800, true);
    EXPECT_EQ(none.texID, 0u);
    EXPECT_EQ(none.width, 2048);
}

TEST_F(BufferRenderingTest, TilesAgreeWithOnePassPixelForPixel)
{
    struct Case {
        int width, height;
        bool npot;
    };
    const _Effects effects = effectsWith(
        { { 10, 1.6f }, { 8, 0.4f }, { 7, 1.2f }, { 1, 1.0f }, { 12, 1.3f }, { 9, 1.2f } });
    // The sizes sit just under, on and over powers of two and tile sizes, and include a strip 3
    // pixels high and a picture smaller than any tile. This exercises partial edge tiles and
    // padding under each npot setting.
    for (const auto& c : { Case { 255, 257, false }, Case { 257, 255, false }, Case { 256, 256, false },
             Case { 511, 301, false }, Case { 512, 512, false }, Case { 513, 300, true }, Case { 1023, 700, true },
             Case { 1025, 3, true }, Case { 7, 5, false } }) {
        EffectPipeline::setNonPowerOfTwoSupported(c.npot);
        const Pixels source = testPicture(c.width, c.height);
        EXPECT_EQ(withoutAlpha(render(source, c.width, c.height, effects, 0)),
            withoutAlpha(render(source, c.width, c.height, effects, 1)))
            << c.width << "x" << c.height;
    }
}

TEST_F(BufferRenderingTest, ANeighbourhoodEffectSeesClampedEdgesInOneTileAsInOnePass)
{
    const _Effects effects = effectsWith({ { 11, 2.0f }, { 10, 0.7f } });
    // At 64 and 256 a side, tileSizeFor gives a tile as large as the picture, so mode 1 draws a
    // single tile and its clamped edges must equal those of one pass.
    for (int side : { 64, 256 }) {
        const Pixels source = testPicture(side, side);
        EXPECT_EQ(
            withoutAlpha(render(source, side, side, effects, 0)), withoutAlpha(render(source, side, side, effects, 1)))
            << side;
    }
}

TEST_F(BufferRenderingTest, RenderingIntoItsOwnSourceGivesWhatASeparateBufferGets)
{
    struct Case {
        int width, height, mode;
    };
    // Tiles whose last column and row are moved back over their neighbours, with a neighbourhood
    // effect that reads across each tile.
    const _Effects effects = effectsWith({ { 11, 1.8f }, { 10, 1.3f }, { 8, 0.6f } });
    // 600 x 400 takes 256-pixel tiles with a partial last column and row; the last case checks
    // in-place rendering in mode 0.
    for (const auto& c : { Case { 600, 400, 1 }, Case { 300, 700, 1 }, Case { 257, 513, 1 }, Case { 300, 200, 0 } }) {
        const Pixels source = testPicture(c.width, c.height);
        // The same buffer is passed as source and destination. It is a copy, so the reference
        // render below still reads the unchanged picture.
        Pixels inPlace = source;
        ASSERT_TRUE(
            BufferRendering::renderImageToBuffer(inPlace.data(), c.width, c.height, inPlace.data(), effects, c.mode));
        EXPECT_EQ(withoutAlpha(inPlace), withoutAlpha(render(source, c.width, c.height, effects, c.mode)))
            << c.width << "x" << c.height << " mode " << c.mode;
    }
}

TEST_F(BufferRenderingTest, TiledRenderCoversALargePhotoAndWritesNoAlpha)
{
    constexpr int width = 3000;
    constexpr int height = 2000;
    const Pixels source = testPicture(width, height);
    // A single effect, number 2. Its expected result here is each colour byte inverted, 255 minus
    // the source, with alpha 0 despite the prefill of 7 and the source alpha of 255.
    const Pixels out = render(source, width, height, effectsWith({ { 2, 1.0f } }), 1);
    std::size_t wrong = 0;
    // Counts every wrong byte instead of stopping at the first, so one EXPECT covers all six
    // million pixels.
    for (std::size_t i = 0; i < out.size(); i += 4) {
        wrong += out[i + 3] != 0;
        for (int c = 0; c < 3; ++c)
            wrong += out[i + c] != 255 - source[i + c];
    }
    EXPECT_EQ(wrong, 0u);
}

}
