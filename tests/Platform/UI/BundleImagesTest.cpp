#include "Platform/UI/BundleImages.h"

#include "Platform/Foundation/Singletons.h"
#include "Platform/Services/Device.h"

#include <gtest/gtest.h>

using platform::BundleImages;

namespace {

class BundleImagesTest : public testing::Test {
protected:
    ~BundleImagesTest() override { platform::Singletons::resetAll(); }
};

TEST_F(BundleImagesTest, FindsPicturesByNameAlsoInOneFolderAndNowhereElse)
{
    auto plain = BundleImages::named("NoPhotoDisplay.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), (platform::Size { 200, 154 }));
    auto french = BundleImages::named("_fr/NoPhotoDisplay.png");
    ASSERT_TRUE(french);
    EXPECT_FALSE(std::equal(plain->pixels().data(), plain->pixels().data() + 200 * 154 * 4, french->pixels().data()));
    // Decoded once: later askers share the pixels.
    EXPECT_EQ(BundleImages::named("NoPhotoDisplay.png")->sharedPixels(), plain->sharedPixels());

    for (const char* name : { "Missing.png", "_de/NoPhotoDisplay.png", "../Resources/NoPhotoDisplay.png",
             "_fr/../NoPhotoDisplay.png", "/NoPhotoDisplay.png", "", "Info.plist" })
        EXPECT_FALSE(BundleImages::named(name)) << name;
}

// Drawn pictures come in both scales, so none looks soft on a screen of scale 2: the same size in
// points there, with twice the pixels.
TEST_F(BundleImagesTest, ADoubleScaleScreenTakesTheDoubleScalePictures)
{
    for (const char* name : { "NoPhotoDisplay.png", "_fr/NoPhotoDisplay.png", "TickMark.png", "BigLock.png",
             "SquareSliderButton.png", "RedCircle_For Numbers.png" }) {
        platform::Device::current().setScreenScale(1.0);
        auto plain = BundleImages::named(name);
        platform::Device::current().setScreenScale(2.0);
        auto sharp = BundleImages::named(name);
        ASSERT_TRUE(plain && sharp) << name;
        EXPECT_EQ(sharp->scale(), 2.0) << name;
        EXPECT_EQ(sharp->size(), plain->size()) << name;
        EXPECT_EQ(sharp->pixelWidth(), 2 * plain->pixelWidth()) << name;
        EXPECT_EQ(sharp->pixelHeight(), 2 * plain->pixelHeight()) << name;
    }
}

TEST_F(BundleImagesTest, ADoubleScaleScreenFallsBackToThePlainPicture)
{
    platform::Device::current().setScreenScale(2.0);
    // The brush's stamp is a texture the brush size scales, so it comes in one size.
    auto image = BundleImages::named("Particle.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1.0);
}

}
