/*
 * Tests the image resize helpers against PIL as an independent reference. makeGradient writes a
 * 400 x 300 gradient JPEG with a chosen EXIF orientation. compareWithPil resizes PIL's own upright
 * version to the same size and prints the mean absolute byte difference from our output. Our
 * output is read as raw RGB when its name ends in .rgb and as an image file otherwise.
 * gradientSource and differenceFromPil name the file by orientation, so a comparison must pass the
 * same exif value that made its source. The other tests build solidImage bitmaps to check exact
 * sizes, transparency, content modes, crops and reduced JPEG decoding.
 */
#include "Classes/Model/ImageResize.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace platform;
using pelmo::test::ScratchFolder;

namespace {

// A smooth picture whose red grows to the right and green downward, so that any wrong turn or
// mirror shows as a large difference while resampling differences stay small.
constexpr const char* makeGradient = R"(
import sys
from PIL import Image
w, h, exif_value = 400, 300, int(sys.argv[2])
im = Image.new('RGB', (w, h))
im.putdata([(x * 255 // (w - 1), y * 255 // (h - 1), 96) for y in range(h) for x in range(w)])
exif = Image.Exif()
exif[0x0112] = exif_value
im.save(sys.argv[1], quality=95, exif=exif.tobytes())
)";

// Mean absolute difference per byte between our output and PIL's own upright resize.
constexpr const char* compareWithPil = R"(
import sys
from PIL import Image, ImageOps
source, ours, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
reference = ImageOps.exif_transpose(Image.open(source)).convert('RGB').resize((w, h), Image.BILINEAR)
if ours.endswith('.rgb'):
    data = open(ours, 'rb').read()
    assert len(data) == w * h * 3, len(data)
    mine = Image.frombytes('RGB', (w, h), data)
else:
    mine = Image.open(ours).convert('RGB')
    assert mine.size == (w, h), mine.size
a, b = reference.tobytes(), mine.tobytes()
print(sum(abs(x - y) for x, y in zip(a, b)) / len(a))
)";

// Writes the gradient file with this orientation in the scratch folder and returns it decoded.
// differenceFromPil later reopens the file by the same name.
Image gradientSource(const ScratchFolder& folder, int exif)
{
    auto file = folder / ("gradient" + std::to_string(exif) + ".jpg");
    EXPECT_TRUE(pelmo::test::runPython(makeGradient, { file.string(), std::to_string(exif) }));
    return *Image::fromFile(file);
}

double differenceFromPil(const ScratchFolder& folder, int exif, const std::string& ours, int width, int height)
{
    auto result = pelmo::test::runPython(compareWithPil,
        { (folder / ("gradient" + std::to_string(exif) + ".jpg")).string(), ours, std::to_string(width),
            std::to_string(height) });
    EXPECT_TRUE(result);
    // If the script fails, 1e9 is returned so that the caller's EXPECT_LT fails too.
    return result ? std::stod(*result) : 1e9;
}

Image solidImage(Color color, int width, int height)
{
    auto context = BitmapContext::create(width, height);
    context->setFillColor(color);
    context->fillRect({ 0, 0, double(width), double(height) });
    return *context->makeImage();
}

}

TEST(ImageResize, RawThumbnailMatchesAnIndependentResizeOfTheUprightPicture)
{
    ScratchFolder folder;
    struct Case {
        int exif;
        int topLeftRed, topLeftGreen;
    };
    // Turned clockwise, the stored bottom-left corner (no red, full green) comes to the top-left.
    for (auto [exif, topLeftRed, topLeftGreen] : { Case { 1, 0, 0 }, Case { 6, 0, 255 } }) {
        Image source = gradientSource(folder, exif);
        // A raw thumbnail is 128 x 128 pixels of RGB, 128 * 128 * 3 = 49152 bytes, with no alpha.
        Data raw = resizedImageDataInterpolationQuality(source, { 128, 128 }, InterpolationQuality::Default);
        ASSERT_EQ(raw.size(), VKRawThumbnailLength);
        auto file = folder / "thumbnail.rgb";
        pelmo::test::writeFileBytes(file, raw);
        EXPECT_LT(differenceFromPil(folder, exif, file.string(), 128, 128), 3.0) << "exif " << exif;
        // raw[0] and raw[1] are the red and green of the top-left pixel, allowed within 12 of the
        // expected corner.
        EXPECT_NEAR(raw[0], topLeftRed, 12) << exif;
        EXPECT_NEAR(raw[1], topLeftGreen, 12) << exif;
    }
}

TEST(ImageResize, EveryOrientationIsTurnedUprightWhileResizing)
{
    ScratchFolder folder;
    for (int exif = 1; exif <= 8; ++exif) {
        Image source = gradientSource(folder, exif);
        // size() reports the upright size. A quarter of it is 100 x 75 for orientations 1 to 4 and
        // 75 x 100 for 5 to 8, where EXIF swaps the axes.
        Size upright = source.size();
        auto resized = resizedImageInterpolationQuality(
            source, { upright.width / 4, upright.height / 4 }, InterpolationQuality::High);
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->orientation(), ImageOrientation::Up);
        auto file = folder / "resized.png";
        pelmo::test::writeFileBytes(file, resized->pngData());
        EXPECT_LT(differenceFromPil(folder, exif, file.string(), int(upright.width / 4), int(upright.height / 4)), 3.0)
            << "exif " << exif;
    }
}

TEST(ImageResize, TransparentPartsOfTheRawThumbnailAreWhite)
{
    Data clear = resizedImageDataInterpolationQuality(
        solidImage(Color::clear(), 50, 30), { 128, 128 }, InterpolationQuality::Default);
    ASSERT_EQ(clear.size(), 49152u);
    // Fully transparent pixels come out white in every byte, not black.
    EXPECT_TRUE(std::all_of(clear.begin(), clear.end(), [](std::uint8_t byte) { return byte == 0xFF; }));

    Data halfRed = resizedImageDataInterpolationQuality(
        solidImage({ 1, 0, 0, 0.5 }, 8, 8), { 4, 2 }, InterpolationQuality::Default);
    ASSERT_EQ(halfRed.size(), 24u);
    EXPECT_EQ(halfRed[0], 255);
    EXPECT_NEAR(halfRed[1], 128, 1);
    EXPECT_NEAR(halfRed[2], 128, 1);
}

TEST(ImageResize, MediumSizesFitTheBoundsRoundedUpAndNeverGrow)
{
    struct Case {
        Size source;
        Size bounds;
        Size expected;
    };
    // The scale is the smaller ratio and sizes are rounded up. 3000 x 1000 into 400 x 400 scales
    // by 400 / 3000, so the height is 133.3, giving 134. For 2592 x 1936 into 427 x 320, 427 /
    // 2592 is the smaller ratio, and 1936 * 427 / 2592 = 318.9 gives 319. A 100 x 50 source stays
    // as it is.
    const Case cases[] = {
        { { 3000, 1000 }, { 400, 400 }, { 400, 134 } },
        { { 2592, 1936 }, { 427, 320 }, { 427, 319 } },
        { { 1936, 2592 }, { 320, 427 }, { 319, 427 } },
        { { 100, 50 }, { 427, 320 }, { 100, 50 } },
        { { 1000, 1000 }, { 320, 427 }, { 320, 320 } },
    };
    for (const auto& c : cases) {
        Image source = solidImage({ 0, 0, 1, 1 }, int(c.source.width), int(c.source.height));
        auto resized = resizedImageWithAspectRatioBoundsInterpolationQuality(
            source, c.bounds, InterpolationQuality::Low);
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->size(), c.expected) << c.source.width << "x" << c.source.height;
    }
}

TEST(ImageResize, ContentModesFitOrFillAndRefuseOthers)
{
    // Content mode 1 fits: 100 x 200 scaled by 0.25 gives 25 x 50. Mode 2 fills: scaled by 0.5 it
    // gives 50 x 100.
    Image source = solidImage({ 0, 1, 0, 1 }, 200, 100).withOrientation(ImageOrientation::Right);
    // Upright the picture is 100 x 200.
    auto fit = resizedImageWithContentModeBoundsInterpolationQuality(source, 1, { 50, 50 }, InterpolationQuality::High);
    auto fill = resizedImageWithContentModeBoundsInterpolationQuality(
        source, 2, { 50, 50 }, InterpolationQuality::High);
    ASSERT_TRUE(fit);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fit->size(), (Size { 25, 50 }));
    EXPECT_EQ(fill->size(), (Size { 50, 100 }));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        resizedImageWithContentModeBoundsInterpolationQuality(source, 0, { 50, 50 }, InterpolationQuality::High));
    // Any other mode returns nothing and prints this exact line to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported content mode: 0\n");
}

TEST(ImageResize, CropTakesPixelsOfTheStoredBitmap)
{
    auto context = BitmapContext::createImageContext({ 4, 4 }, true, 1.0);
    context->setFillColor({ 1, 0, 0, 1 });
    // The red block covers stored columns 2 and 3 of rows 0 and 1.
    context->fillRect({ 2, 0, 2, 2 });
    Image source = context->makeImage()->withOrientation(ImageOrientation::Down);
    // The crop is taken in stored pixels, ignoring the Down orientation. Columns 1.5 to 3.5 widen
    // to whole pixels 1 to 4 and rows 0 to 1.2 widen to 0 to 2, giving 3 x 2.
    auto cropped = croppedImage(source, { 1.5, 0, 2, 1.2 });
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), (Size { 3, 2 }));
    EXPECT_EQ(cropped->orientation(), ImageOrientation::Up);
    // Byte 0 is the first channel of stored column 1, outside the block, and byte 4 is that of
    // column 2, inside it.
    EXPECT_EQ(cropped->pixels().row(0)[0], 0);
    EXPECT_EQ(cropped->pixels().row(0)[4], 255);
    // A rectangle wholly outside the 4 x 4 bitmap gives no image.
    EXPECT_FALSE(croppedImage(source, { 10, 10, 5, 5 }));
}

TEST(ImageResize, ACameraJpegDecodedStraightToAboutTheTargetSizeMatchesAFullDecode)
{
    ScratchFolder folder;
    struct Case {
        int exif;
        Size size;
        bool aspectFit;
        InterpolationQuality quality;
    };
    const Case cases[] = {
        { 1, { 107, 80 }, true, InterpolationQuality::Low }, // a medium image at scale 1
        { 1, { 214, 160 }, true, InterpolationQuality::High }, // and at scale 2
        { 1, { 100, 75 }, false, InterpolationQuality::Default }, // a quarter: the decode is the result
        { 6, { 80, 107 }, true, InterpolationQuality::Low }, // turned upright on the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "exif " << c.exif << " " << c.size.width << "x" << c.size.height);
        gradientSource(folder, c.exif);
        const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
            pelmo::test::readFileBytes(folder / ("gradient" + std::to_string(c.exif) + ".jpg")));
        // The deferred image is expected to decode straight to about the target size, while the
        // reference decodes the whole picture and then resizes.
        const auto deferred = Image::fromJPEGDeferred(bytes);
        const auto decoded = Image::fromData(*bytes);
        ASSERT_TRUE(deferred && decoded);
        auto resize = [&](const Image& source) {
            return c.aspectFit ? resizedImageWithAspectRatioBoundsInterpolationQuality(source, c.size, c.quality)
                               : resizedImageInterpolationQuality(source, c.size, c.quality);
        };
        const auto reduced = resize(*deferred);
        const auto reference = resize(*decoded);
        ASSERT_TRUE(reduced && reference);
        ASSERT_EQ(reduced->size(), reference->size());
        ASSERT_EQ(reduced->orientation(), ImageOrientation::Up);
        long long total = 0;
        int worst = 0;
        for (int y = 0; y < reduced->pixelHeight(); ++y) {
            for (int x = 0; x < reduced->pixelWidth() * 4; ++x) {
                // Every fourth byte is alpha, so only the three colour channels are compared. The
                // mean must stay below 1.5 and no single byte may differ by more than 12.
                if (x % 4 == 3)
                    continue;
                const int difference = std::abs(reduced->pixels().row(y)[x] - reference->pixels().row(y)[x]);
                total += difference;
                worst = std::max(worst, difference);
            }
        }
        EXPECT_LT(double(total) / (3.0 * reduced->pixelWidth() * reduced->pixelHeight()), 1.5);
        EXPECT_LE(worst, 12);
    }
}
