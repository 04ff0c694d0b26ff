#include "RenderingFixture.h"

#include "Classes/ImageEdit/Rendering/BufferRendering.h"
#include "Classes/ImageEdit/Rendering/FBObject.h"
#include "Platform/GL/GLBindGuard.h"

namespace {

constexpr int width = 64;
constexpr int height = 48;

// The preview draws into a screen-sized framebuffer; a frame is the picture's block of it.
class PreviewCacheTest : public RenderingFixture {
protected:
    void SetUp() override
    {
        RenderingFixture::SetUp();
        ASSERT_TRUE(screen.setup(EffectPipeline::screenWidth, EffectPipeline::screenHeight));
        record = BufferRendering::loadImageTexture(pictureA.data(), width, height, true);
    }

    Pixels frame(const _Effects& effects)
    {
        platform::GLFramebufferBinding bind(screen.getFBOid());
        BufferRendering::drawImageWithEffects(record, effects);
        // Small pictures are centred, never enlarged.
        Pixels pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels((EffectPipeline::screenWidth - width) / 2, (EffectPipeline::screenHeight - height) / 2, width,
            height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void replacePicture(const Pixels& pixels)
    {
        platform::GLTextureBinding bind(record.texID);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    static Pixels inverted(Pixels pixels)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (i % 4 != 3)
                pixels[i] = static_cast<std::uint8_t>(255 - pixels[i]);
        return pixels;
    }

    FBObject screen;
    const Pixels pictureA = testPicture(width, height);
    const Pixels pictureB = inverted(pictureA);
    ImageTexture record;
};

// The source texture changes under the cache: a pass that re-ran shows the new picture, one
// taken from its target still shows the old one.
TEST_F(PreviewCacheTest, ASliderFrameRerunsOnlyTheActivePass)
{
    EffectPipeline::setNonPowerOfTwoSupported(true);
    _Effects effects = effectsWith({ { 10, 1.5f }, { 8, 0.5f } });
    effects.eActiveEffect = 8;
    const Pixels first = frame(effects);

    replacePicture(pictureB);
    EXPECT_EQ(frame(effects), first);

    effects.fEffectsValue[8] = 1.7f;
    const Pixels slid = frame(effects);
    EXPECT_NE(slid, first);

    // A deleted effect makes every pass run again, on the picture as it is now.
    effects.eDeletedEffect = 5;
    const Pixels fromB = frame(effects);
    replacePicture(pictureA);
    const Pixels fromA = frame(effects);
    EXPECT_NE(fromB, fromA);
    EXPECT_EQ(slid, fromA);
}

TEST_F(PreviewCacheTest, AColourMatrixEffectReusesTheNewestTarget)
{
    _Effects effects = effectsWith({ { 11, 1.8f } });
    effects.eActiveEffect = 11;
    (void)frame(effects);
    replacePicture(pictureB);
    effects.bEffectsList[7] = true;
    effects.fEffectsValue[7] = 1.4f;
    effects.eActiveEffect = 7;
    const Pixels cached = frame(effects);

    effects.eDeletedEffect = 3;
    replacePicture(pictureA);
    EXPECT_EQ(cached, frame(effects));
}

TEST_F(PreviewCacheTest, AllEffectsOffShowThePictureUnchanged)
{
    const Pixels shown = frame(_Effects::resetSet());
    // The screen's rows run bottom up, so the picture's top row is read last.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            if (x % 4 != 3)
                ASSERT_EQ(shown[(height - 1 - y) * width * 4 + x], pictureA[y * width * 4 + x]) << x / 4 << "," << y;
}

}
