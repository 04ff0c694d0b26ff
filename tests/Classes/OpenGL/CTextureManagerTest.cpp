/*
 * Tests the shared texture manager in a GL view. It covers sizes of textures made from pictures
 * and from raw thumbnails, the fail picture for missing or refused names, skipping a bind of the
 * texture already bound, unloading, and the choice of a language folder for bundle pictures.
 * halves, solid and rawHalves build two-colour pictures whose top and bottom halves show whether a
 * texture is drawn upright. drawTexture and pixel come from GLViewFixture, manager() is the same
 * shared instance in every test, and sizeOf reads a texture's size from the manager's table.
 */
#include "GLViewFixture.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/UI/BundleImages.h"
#include "Support/ExternalTools.h"

using pelmo::test::writeFileBytes;

namespace {

// `top` over the upper half of the picture, `bottom` over the lower.
platform::Image halves(int width, int height, RGB top, RGB bottom)
{
    // RGBX keeps four bytes a pixel, and only the three colour bytes are copied. With an odd
    // height, the lower colour gets the extra row.
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n((y < height / 2 ? top : bottom).begin(), 3, pixels->row(y) + x * 4);
    return platform::Image(std::move(pixels));
}

platform::Image solid(int width, int height, RGB colour)
{
    return halves(width, height, colour, colour);
}

// A packed-RGB square: `top` over its upper half, `bottom` over the lower.
std::vector<std::uint8_t> rawHalves(int side, RGB top, RGB bottom)
{
    // Packed RGB is three bytes a pixel with no padding, so a side of 128 gives 49152 bytes.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            bytes.insert(bytes.end(), (y < side / 2 ? top : bottom).begin(), (y < side / 2 ? top : bottom).end());
    return bytes;
}

class CTextureManagerTest : public GLViewFixture {
protected:
    CTextureManager& manager() { return *CTextureManager::sharedManager(); }
    std::pair<int, int> sizeOf(const std::string& name)
    {
        const auto& texture = manager().textures().at(name);
        return { texture.width(), texture.height() };
    }
    pelmo::test::ScratchFolder folder;
};

TEST_F(CTextureManagerTest, PictureTexturesArePowersOfTwoOfAtLeast64)
{
    struct Case {
        int width, height, textureWidth, textureHeight;
    };
    // Each side rounds up to a power of two of at least 64: 100×30 becomes 128×64, 320×480 becomes
    // 512×512, 64×65 becomes 64×128 and 1024×8 becomes 1024×64.
    for (const Case c : { Case { 100, 30, 128, 64 }, Case { 320, 480, 512, 512 }, Case { 1, 1, 64, 64 },
             Case { 64, 65, 64, 128 }, Case { 1024, 8, 1024, 64 } }) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_TRUE(manager().LoadTextureWithImage(name, solid(c.width, c.height, red)));
        EXPECT_EQ(sizeOf(name), std::make_pair(c.textureWidth, c.textureHeight)) << name;
    }
    // The picture is stretched over the whole texture, upright.
    ASSERT_TRUE(manager().LoadTextureWithImage("halves", halves(100, 30, red, blue)));
    const auto frame = drawTexture(manager().UseTextureWithName("halves"));
    // Points 310,100 and 310,380 lie in the upper and lower halves of the 320×480 frame, so red
    // above blue means the picture is not flipped.
    EXPECT_EQ(pixel(frame, 310, 100), red);
    EXPECT_EQ(pixel(frame, 310, 380), blue);
}

TEST_F(CTextureManagerTest, RawThumbnailsAreSquareRGBWithTheFirstRowOnTop)
{
    writeFileBytes(folder / "a.raw", rawHalves(128, red, blue));
    writeFileBytes(folder / "b.raw", rawHalves(64, blue, red));
    // 1000 bytes is not side × side × 3 for any whole side, so this file is no square thumbnail.
    writeFileBytes(folder / "c.raw", std::vector<std::uint8_t>(1000, 200));
    const std::string a = (folder / "a.raw").string(), b = (folder / "b.raw").string(), c = (folder / "c.raw").string();

    const GLuint first = manager().UseTextureWithName(a);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(sizeOf(a), std::make_pair(128, 128));
    auto frame = drawTexture(first);
    EXPECT_EQ(pixel(frame, 160, 10), red);
    EXPECT_EQ(pixel(frame, 160, 470), blue);

    ASSERT_NE(manager().UseTextureWithName(b), 0u);
    EXPECT_EQ(sizeOf(b), std::make_pair(64, 64));

    // Not a square: refused, and the fail picture stands in.
    EXPECT_FALSE(manager().LoadTextureWithImage(c, std::nullopt));
    // 12289 is one byte more than 64 × 64 × 3 = 12288, and far from the 16384 bytes of 64×64 RGBA.
    EXPECT_FALSE(manager().LoadTextureWidthDataWithSizeWithIDIsRGBA(platform::Data(12289, 0), 64, "odd", false));
    const GLuint standIn = manager().UseTextureWithName(c);
    EXPECT_EQ(standIn, manager().textureIDWithName(CTextureManager::failTextureName));
    // A refused name gets no entry in the table.
    EXPECT_EQ(manager().textures().count(c), 0u);
}

TEST_F(CTextureManagerTest, TheBoundTextureIsNotBoundAgain)
{
    ASSERT_TRUE(manager().LoadTextureWithImage("a", solid(8, 8, red)));
    const GLuint a = manager().textureIDWithName("a");
    EXPECT_EQ(manager().UseTextureWithName("a"), a);
    // UseTextureWithName answers 0 when that name is already bound, so the caller skips the bind.
    EXPECT_EQ(manager().UseTextureWithName("a"), 0u);

    // The blank name answers 0 too, yet it changes what is bound: a is bound afresh after it.
    EXPECT_EQ(manager().UseTextureWithName(CTextureManager::blankTextureName), 0u);
    EXPECT_EQ(manager().UseTextureWithName("a"), a);

    // A bind by GL name, as the grid makes for thumbnails, leaves no name bound.
    CRenderElement element;
    element.setMDisaplayRect({ 0, 0, 10, 10 });
    ASSERT_TRUE(manager().LoadTextureWithImage("b", solid(8, 8, blue)));
    element.drawSelf(manager().textureIDWithName("b"));
    EXPECT_EQ(manager().UseTextureWithName("a"), a);
    // So does loading, which binds the new texture.
    ASSERT_TRUE(manager().LoadTextureWithImage("c", solid(8, 8, blue)));
    EXPECT_EQ(manager().UseTextureWithName("a"), a);

    // After unloading, a is unknown, and asking for it gives the fail picture instead.
    manager().UnloadTexture("a");
    EXPECT_EQ(manager().textureIDWithName("a"), 0u);
    const GLuint standIn = manager().UseTextureWithName("a");
    EXPECT_EQ(standIn, manager().textureIDWithName(CTextureManager::failTextureName));
}

TEST_F(CTextureManagerTest, MissingPicturesShowTheFailPictureLoadedOnce)
{
    const GLuint first = manager().UseTextureWithName("NoSuchPicture.png");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, manager().textureIDWithName(CTextureManager::failTextureName));
    EXPECT_EQ(manager().UseTextureWithName("AnotherMissing.png"), first);
    // Both missing names share the fail texture, which is the only entry in the table.
    EXPECT_EQ(manager().textures().size(), 1u);
    // The stand-in is the bundle's picture.
    auto fail = platform::BundleImages::named(CTextureManager::failTextureName);
    ASSERT_TRUE(fail);
    EXPECT_EQ(pixel(drawTexture(first), 2, 2), pixel(*fail, 0, 0));

    manager().UnloadTextures();
    EXPECT_TRUE(manager().textures().empty());
    EXPECT_FALSE(glIsTexture(first));
}

// The same texture through the cache and straight from a picture draw the same pixels.
class LocalisedTexturesTest : public CTextureManagerTest, public testing::WithParamInterface<std::string> { };

TEST_P(LocalisedTexturesTest, PicturesComeFromTheFolderOfThePreferredLanguageFirst)
{
    const std::string language = GetParam();
    // The first entry of AppleLanguages is taken as the preferred language.
    platform::UserDefaults::standard().setObjectForKey(platform::Array { language, "en" }, "AppleLanguages");
    EXPECT_EQ(manager().selectedLanguage(), language);
    EXPECT_EQ(manager().shouldLocalize(), language != "en");

    const std::string folder = language == "fr" ? "_fr/" : "";
    // The save badge is a sign, the same in every language: the French asker falls back to it.
    for (const std::string name : { "NoPhotoDisplay.png", "Save.png", "TickMark.png" }) {
        // The expected picture comes from _fr/ only for NoPhotoDisplay.png; the other two are
        // expected from the bundle root in either language.
        auto expected = platform::BundleImages::named((name == "NoPhotoDisplay.png" ? folder : "") + name);
        ASSERT_TRUE(expected) << name;
        const auto fromCache = drawTexture(manager().UseTextureWithName(name));
        const auto fromPicture = drawTexture(manager().UseTextureWithNameWithImage("direct " + name, expected));
        // Compares the whole frame byte for byte, bytesPerRow times its 480 rows.
        EXPECT_TRUE(std::equal(fromCache.pixels().data(),
            fromCache.pixels().data() + fromCache.pixels().bytesPerRow() * 480, fromPicture.pixels().data()))
            << name;
    }
}

// Each test of the suite runs once with English first and once with French first.
INSTANTIATE_TEST_SUITE_P(Languages, LocalisedTexturesTest, testing::Values("en", "fr"));

}
