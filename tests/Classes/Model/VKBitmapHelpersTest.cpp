/*
 * Checks two bitmap helpers. createARGBBitmapContext sizes its buffer in pixels (points times
 * scale) at four bytes per pixel and draws into memory it holds. imageFromRGBABuffer copies a
 * buffer into an opaque image, and it rejects a null buffer or a zero width.
 */
#include "Classes/Model/VKBitmapHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(BitmapHelpers, ArgbContextGivesRgbaBytesOfTheImage)
{
    auto source = BitmapContext::createImageContext({ 3, 2 }, false, 2.0);
    source->setFillColor({ 0, 0, 1, 0.5 });
    source->fillRect({ 0, 0, 3, 1 });
    Image image = *source->makeImage();
    auto bitmap = createARGBBitmapContext(image);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->context->width(), 6);
    EXPECT_EQ(bitmap->context->height(), 4);
    // 3 points at scale 2 give 6 pixels, times 4 bytes each, which is 24 bytes per row.
    EXPECT_EQ(bitmap->context->bytesPerRow(), 24u);
    EXPECT_EQ(bitmap->context->data(), bitmap->data.get());
    bitmap->context->drawImage({ 0, 0, 6, 4 }, image);
    const std::uint8_t* top = bitmap->data.get();
    const std::uint8_t* bottom = top + 3 * 24;
    // Bytes come out in R, G, B, A order with blue premultiplied: blue 1 at alpha 0.5 gives 128
    // and 128.
    EXPECT_EQ((std::vector<int> { top[0], top[1], top[2], top[3] }), (std::vector<int> { 0, 0, 128, 128 }));
    EXPECT_EQ(bottom[3], 0);
}

TEST(BitmapHelpers, ImageFromBufferCopiesAndIgnoresAlpha)
{
    std::vector<std::uint8_t> buffer { 10, 20, 30, 0, 40, 50, 60, 7 };
    auto image = imageFromRGBABuffer(buffer.data(), 2, 1);
    ASSERT_TRUE(image);
    // Zeroing the source afterwards shows that the image holds its own copy.
    buffer.assign(buffer.size(), 0);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_EQ(image->size(), (Size { 2, 1 }));
    const std::uint8_t* p = image->pixels().data();
    // Each alpha byte is replaced by 255, whatever the buffer held.
    EXPECT_EQ((std::vector<int>(p, p + 8)), (std::vector<int> { 10, 20, 30, 255, 40, 50, 60, 255 }));
    EXPECT_FALSE(imageFromRGBABuffer(nullptr, 2, 1));
    EXPECT_FALSE(imageFromRGBABuffer(buffer.data(), 0, 1));
}
