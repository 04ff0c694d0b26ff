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
    auto plain = BundleImages::named("Save.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), (platform::Size { 64, 24 }));
    auto french = BundleImages::named("_fr/Save.png");
    ASSERT_TRUE(french);
    EXPECT_FALSE(std::equal(plain->pixels().data(), plain->pixels().data() + 64 * 24 * 4, french->pixels().data()));
    // Decoded once: later askers share the pixels.
    EXPECT_EQ(BundleImages::named("Save.png")->sharedPixels(), plain->sharedPixels());

    for (const char* name :
        { "Missing.png", "_de/Save.png", "../Resources/Save.png", "_fr/../Save.png", "/Save.png", "", "Info.plist" })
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
