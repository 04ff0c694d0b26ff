/*
 * Tests cropAndStampPhoto on synthetic frames: some frames have pixels that record their own
 * column and row, and others are black frames given a blue stamp. The tests then check the
 * result's size, which source pixels survive and where the stamp's colour lands. Options go in as
 * zoom, an optional date stamp and an optional resolution factor, and photoResolutionFactor maps a
 * settings index and camera side to that factor. The last test runs the same JPEG bytes both
 * lazily decoded and fully decoded, and requires equal sizes and a mean channel difference under
 * 1.5.
 */
#include "Classes/CaptureController/PhotoCropAndStamp.h"

#include "Platform/Graphics/JpegCodec.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Each pixel says where it is: red the column, green the row (both modulo 256), blue 0.
platform::Image coordinateImage(int width, int height)
{
    // RGBX takes four bytes per pixel, so channel c of column x sits at byte 4 * x + c of the row.
    // The fourth byte is set to 255.
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y) {
        auto* row = pixels->row(y);
        for (int x = 0; x < width; ++x) {
            // Values wrap above 255, so column 299 reads 43, and a check must compare against the
            // wrapped value.
            row[4 * x] = static_cast<std::uint8_t>(x % 256);
            row[4 * x + 1] = static_cast<std::uint8_t>(y % 256);
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
    }
    return platform::Image(std::move(pixels));
}

const std::uint8_t* pixelAt(const platform::Image& image, int x, int y)
{
    // The point must lie inside the image and the image must be four bytes per pixel, as nothing
    // here checks either.
    return image.pixels().row(y) + 4 * x;
}

TEST(PhotoCropAndStamp, AtZoomOneWithoutStampThePhotoIsUntouched)
{
    const auto photo = coordinateImage(40, 30);
    const auto result = cropAndStampPhoto(photo, { 1.0, std::nullopt, 0.25 });
    ASSERT_TRUE(result);
    // sharedPixels compares the buffers themselves, not their contents, so the result must be the
    // input's own pixels and not a copy, even though a factor of 0.25 is passed.
    EXPECT_EQ(result->sharedPixels(), photo.sharedPixels());
}

TEST(PhotoCropAndStamp, ZoomTwoKeepsTheCentreHalfPixelForPixel)
{
    const auto photo = coordinateImage(400, 300);
    // A zoom of 2 keeps 400 / 2 by 300 / 2 pixels, offset by (400 - 200) / 2 = 100 and (300 - 150)
    // / 2 = 75, so the crop is centred.
    const auto result = cropAndStampPhoto(photo, { 2.0, std::nullopt, std::nullopt });
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 200);
    ASSERT_EQ(result->pixelHeight(), 150);
    for (auto [x, y] : { std::pair { 0, 0 }, { 199, 0 }, { 0, 149 }, { 100, 75 }, { 199, 149 } }) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // For example, result pixel (199, 149) comes from source (299, 224), so red is 299 % 256 =
        // 43 and green is 224.
        EXPECT_EQ(pixelAt(*result, x, y)[0], (x + 100) % 256);
        EXPECT_EQ(pixelAt(*result, x, y)[1], (y + 75) % 256);
    }
}

TEST(PhotoCropAndStamp, TheResolutionReducesOnlyCropsLargerThanItsShare)
{
    struct Case {
        int resolutionIndex;
        bool frontCamera;
        double zoom;
        int width;
        int height;
    };
    // On an 800 x 600 frame.
    const Case cases[] {
        { 0, false, 4.0, 200, 150 }, // the crop is the quarter already
        { 0, false, 2.0, 200, 150 }, // the half crop goes down to the quarter
        { 1, false, 2.0, 400, 300 }, { 1, false, 1.25, 400, 300 }, { 2, false, 2.0, 400, 300 },
        { 0, true, 2.0, 400, 300 }, // the front camera keeps its size
    };
    // The crops at zoom 4, 2 and 1.25 are 200 x 150, 400 x 300 and 640 x 480.
    const auto photo = coordinateImage(800, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.resolutionIndex << " zoom " << c.zoom);
        // The factor comes from photoResolutionFactor itself, so each case checks the
        // index-to-factor mapping together with the crop. Index 0 on the back camera ends at 200 x
        // 150 from both a 400 x 300 and a 200 x 150 crop.
        const auto result = cropAndStampPhoto(
            photo, { c.zoom, std::nullopt, photoResolutionFactor(c.resolutionIndex, c.frontCamera) });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->pixelWidth(), c.width);
        EXPECT_EQ(result->pixelHeight(), c.height);
    }
}

TEST(PhotoCropAndStamp, TheDateFormatFollowsTheIndex)
{
    // 5 February 2026, noon (the tests run in UTC).
    const std::time_t when = 1770292800;
    // Index 1 gives the day first, and indices 0 and 2 give the month first.
    EXPECT_EQ(photoDateStampText(1, when), "05/02/26");
    EXPECT_EQ(photoDateStampText(0, when), "02/05/26");
    EXPECT_EQ(photoDateStampText(2, when), "02/05/26");
}

// Where the stamp's colour lands on a black frame.
struct Extent {
    // The minimums start huge and the maximums start at -1, so when no stamp pixel is found maxX
    // stays -1, which the tests assert against.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

Extent stampExtent(const platform::Image& image)
{
    Extent extent;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const auto* pixel = pixelAt(image, x, y);
            // Strong blue with little red picks out the blue stamp on black and skips dim edge
            // pixels whose blue is 128 or less.
            if (pixel[2] > 128 && pixel[0] < 64) {
                extent.minX = std::min(extent.minX, x);
                extent.maxX = std::max(extent.maxX, x);
                extent.minY = std::min(extent.minY, y);
                extent.maxY = std::max(extent.maxY, y);
            }
        }
    }
    return extent;
}

// A black frame of the reference size, stamped in blue at zoom 2.0.
std::optional<platform::Image> stampedReferenceFrame(std::optional<double> resolutionFactor)
{
    auto pixels = platform::PixelBuffer::allocate(2592, 1936, platform::PixelFormat::RGBX);
    // Zeroing bytesPerRow times the height clears every byte, padding included, so only stamp
    // pixels can pass stampExtent's test.
    std::fill(pixels->data(), pixels->data() + pixels->bytesPerRow() * 1936, std::uint8_t { 0 });
    const PhotoDateStamp stamp { "12/12/26", { 0.0, 0.0, 1.0, 1.0 } };
    // At zoom 2 the 2592 x 1936 frame gives a 1296 x 968 crop.
    return cropAndStampPhoto(platform::Image(std::move(pixels)), { 2.0, stamp, resolutionFactor });
}

TEST(PhotoCropAndStamp, TheStampSitsInTheTopRightCornerOfTheCropInItsColour)
{
    // 2592 x 1936 at zoom 2.0 gives a 50-point stamp on a 1296 x 968 crop.
    const auto result = stampedReferenceFrame(std::nullopt);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 1296);
    const auto extent = stampExtent(*result);
    ASSERT_GE(extent.maxX, 0) << "no stamp drawn";
    // One font size (50) from the right edge, one text height (about 60) down from the top.
    EXPECT_LE(extent.maxX, 1296 - 50);
    EXPECT_GT(extent.maxX, 1296 - 50 - 20);
    EXPECT_GT(extent.minX, 1296 / 2);
    EXPECT_GT(extent.minY, 50);
    EXPECT_LT(extent.maxY, 3 * 60);
}

TEST(PhotoCropAndStamp, TheStampScalesDownWithTheReducedPhoto)
{
    // The 1296-wide crop reduced to 648: the stamp keeps its place in proportion.
    const auto result = stampedReferenceFrame(0.25);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 648);
    const auto extent = stampExtent(*result);
    ASSERT_GE(extent.maxX, 0) << "no stamp drawn";
    EXPECT_LE(extent.maxX, 648 - 25);
    EXPECT_GT(extent.maxX, 648 - 25 - 10);
    EXPECT_GT(extent.minY, 25);
}

// Smooth colours that JPEG keeps well: red follows the column, green the row.
std::vector<std::uint8_t> gradientJPEG(int width, int height)
{
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y) {
        auto* row = pixels->row(y);
        for (int x = 0; x < width; ++x) {
            // The values spread from 0 to 255 across the image. Dividing by width - 1 needs a
            // width and height of at least 2.
            row[4 * x] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            row[4 * x + 1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            row[4 * x + 2] = 96;
            row[4 * x + 3] = 255;
        }
    }
    // Quality 0.95 keeps JPEG loss small next to the 1.5 tolerance below.
    return platform::JpegCodec::encode(*pixels, 0.95);
}

double meanDifference(const platform::Image& a, const platform::Image& b)
{
    long long total = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            for (int channel = 0; channel < 3; ++channel)
                total += std::abs(pixelAt(a, x, y)[channel] - pixelAt(b, x, y)[channel]);
        }
    }
    // This is the mean absolute difference per colour channel. Both images must be the same size,
    // which the assertions before each call ensure.
    return double(total) / (3.0 * a.pixelWidth() * a.pixelHeight());
}

TEST(PhotoCropAndStamp, TheCameraJpegDecodedOnlyAroundTheCropGivesThePhotoOfAFullDecode)
{
    // The bytes are shared so that the deferred image and the full decode read the very same JPEG.
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(gradientJPEG(800, 600));
    const auto decoded = platform::Image::fromData(*bytes);
    ASSERT_TRUE(decoded);
    const PhotoDateStamp stamp { "12/12/26", { 0.0, 0.0, 1.0, 1.0 } };
    struct Case {
        int resolutionIndex;
        double zoom;
        bool stamped;
    };
    const Case cases[] {
        { 0, 2.0, false }, { 0, 2.0, true }, // the half crop decoded at half size
        { 1, 2.0, false }, { 2, 2.0, true }, // the crop decoded as it is
        { 2, 1.5, true }, // a crop off the pixel grid, drawn
        { 0, 1.0, true }, // the whole frame at a quarter, stamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "index " << c.resolutionIndex << " zoom " << c.zoom << " stamp " << c.stamped);
        const PhotoCropOptions options { c.zoom, c.stamped ? std::optional(stamp) : std::nullopt,
            photoResolutionFactor(c.resolutionIndex, false) };
        // A new deferred image is made for each case, so no case reuses an image that an earlier
        // case already cropped.
        const auto deferred = platform::Image::fromJPEGDeferred(bytes);
        ASSERT_TRUE(deferred);
        const auto fromCrop = cropAndStampPhoto(*deferred, options);
        const auto fromWhole = cropAndStampPhoto(*decoded, options);
        ASSERT_TRUE(fromCrop && fromWhole);
        ASSERT_EQ(fromCrop->pixelWidth(), fromWhole->pixelWidth());
        ASSERT_EQ(fromCrop->pixelHeight(), fromWhole->pixelHeight());
        // size() is also compared, so the two paths must agree on the image's scale as well as its
        // pixels.
        EXPECT_EQ(fromCrop->size(), fromWhole->size());
        // The tolerance allows for the small differences between decoding near the crop and
        // decoding the whole frame before cropping.
        EXPECT_LT(meanDifference(*fromCrop, *fromWhole), 1.5);
    }
}

}
