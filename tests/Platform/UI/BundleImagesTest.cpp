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

TEST_F(BundleImagesTest, ADoubleScaleScreenFallsBackToThePlainPicture)
{
    platform::Device::current().setScreenScale(2.0);
    auto image = BundleImages::named("TickMark.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1.0);
}

}
