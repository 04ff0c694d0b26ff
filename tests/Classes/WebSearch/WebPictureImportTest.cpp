/*
 * Checks two image steps of web picture import with no network or screen. preparedPicture decides
 * whether a downloaded picture is stored as it came or redrawn, and at what size.
 * thumbnailFromPicture sizes the list thumbnails.
 */
#include "Classes/WebSearch/WebPictureImport.h"
#include "Classes/WebSearch/VKBingThumbnailDownloader.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

platform::Image picture(int width, int height)
{
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    // Sets bytesPerRow × height bytes so any row padding is filled too; only the size and the
    // buffer's identity matter to the tests.
    std::memset(pixels->data(), 0x80, pixels->bytesPerRow() * static_cast<std::size_t>(height));
    return platform::Image(pixels);
}

TEST(WebPictureImportTest, OnlyPicturesThatAreNoJPEGOrTooLargeForTheHandsetAreRedrawn)
{
    struct Case {
        int width, height;
        std::optional<std::string> type;
        bool videoCapture;
        double storedWidth, storedHeight;
        bool redrawn;
    };
    // JPEG types match whatever their case, and a missing type is kept as is; other types are
    // redrawn. Outside video capture a 2000-pixel side is scaled to 1600 with the aspect kept
    // (2000×1000 gives 1600×800); in video capture the same picture is kept.
    const Case cases[] = {
        { 1200, 900, "image/jpeg", true, 1200, 900, false },
        { 1200, 900, "image/JPG", false, 1200, 900, false },
        { 1200, 900, std::nullopt, false, 1200, 900, false },
        { 1200, 900, "image/png", true, 1200, 900, true },
        { 2000, 1000, "image/jpeg", false, 1600, 800, true },
        { 1000, 2000, "image/gif", false, 800, 1600, true },
        { 2000, 1000, "image/jpeg", true, 2000, 1000, false },
    };
    for (const auto& c : cases) {
        const auto original = picture(c.width, c.height);
        auto stored = WebPictureImport::preparedPicture(original, c.type, c.videoCapture);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size().width, c.storedWidth) << c.width << " " << c.type.value_or("none");
        EXPECT_EQ(stored->size().height, c.storedHeight) << c.width << " " << c.type.value_or("none");
        // Whether the pixel buffer is the same shared one tells a redraw from a picture passed
        // through.
        EXPECT_EQ(stored->sharedPixels() != original.sharedPixels(), c.redrawn) << c.type.value_or("none");
    }
}

TEST(WebPictureImportTest, ThumbnailsWithASideOfSixtyStayAsTheyCameAndOthersAreFitted)
{
    // 60×45 and 90×60 each have a side of 60 and stay as they are, while 120×90 and 30×20 both
    // become 60×60.
    const std::pair<platform::Size, platform::Size> cases[] = {
        { { 60, 45 }, { 60, 45 } },
        { { 90, 60 }, { 90, 60 } },
        { { 120, 90 }, { 60, 60 } },
        { { 30, 20 }, { 60, 60 } },
    };
    for (const auto& [size, shown] : cases) {
        auto thumbnail = VKBingThumbnailDownloader::thumbnailFromPicture(
            picture(static_cast<int>(size.width), static_cast<int>(size.height)));
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->size().width, shown.width);
        EXPECT_EQ(thumbnail->size().height, shown.height);
    }
}

}
