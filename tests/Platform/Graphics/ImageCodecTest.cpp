/*
 * Checks JPEG and PNG decoding and encoding through Image against an independent reader. Python
 * with Pillow, plus one ImageMagick convert call, writes the inputs into a scratch folder and,
 * where output is tested, reads back what the codecs wrote. The Python scripts print
 * whitespace-separated numbers, which the helpers parse. The helpers also read pixels as four
 * bytes each and compare colours within a tolerance that allows for JPEG loss. The tests cover
 * EXIF orientation, quality against file size, grey and CMYK input, DCT-scaled and region decodes,
 * PNG pixel formats, straight-alpha output, and refusal of broken or oversized input.
 */
#include "Platform/Graphics/ExifReader.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/JpegCodec.h"
#include "Platform/Graphics/PngCodec.h"
#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <zlib.h>

using namespace platform;
using pelmo::test::ScratchFolder;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const Image& image, int x, int y)
{
    // Each pixel is four bytes with red, green and blue first, and the fourth byte is ignored. x
    // and y must lie inside the picture.
    const std::uint8_t* p = image.pixels().row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

void expectNear(Rgb actual, Rgb expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

// Stops at the first token that is not an integer, so callers must cut off any leading words
// before passing the text in.
std::vector<int> numbers(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<int> values;
    for (int value; stream >> value;)
        values.push_back(value);
    return values;
}

// Four solid quadrants, so that every turn and mirror moves a different colour to each corner.
constexpr const char* quadrants = R"(
from PIL import Image, ImageDraw
def quadrants(w, h):
    im = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, w//2 - 1, h//2 - 1], fill=(255, 0, 0))
    d.rectangle([w//2, 0, w - 1, h//2 - 1], fill=(0, 255, 0))
    d.rectangle([0, h//2, w//2 - 1, h - 1], fill=(0, 0, 255))
    d.rectangle([w//2, h//2, w - 1, h - 1], fill=(255, 255, 255))
    return im
def corners(im):
    w, h = im.size
    out = [w, h]
    for x, y in ((w//4, h//4), (3*w//4, h//4), (w//4, 3*h//4), (3*w//4, 3*h//4)):
        out += list(im.getpixel((x, y))[:3])
    print(*out)
)";

}

TEST(ImageCodec, ExifOrientationTurnsThePictureUprightLikeAnIndependentReader)
{
    ScratchFolder folder;
    // Covers all eight EXIF orientation values. Pillow saves a 64 x 32 picture carrying each one
    // and prints what its own exif_transpose makes of it.
    for (int exif = 1; exif <= 8; ++exif) {
        auto file = folder / ("o" + std::to_string(exif) + ".jpg");
        auto expected = pelmo::test::runPython(std::string(quadrants) + R"(
import sys
from PIL import ImageOps
im = quadrants(64, 32)
exif = Image.Exif()
exif[0x0112] = int(sys.argv[2])
im.save(sys.argv[1], quality=95, exif=exif.tobytes())
corners(ImageOps.exif_transpose(Image.open(sys.argv[1])))
)",
            { file.string(), std::to_string(exif) });
        ASSERT_TRUE(expected);
        auto want = numbers(*expected);
        auto image = Image::fromFile(file);
        ASSERT_TRUE(image) << exif;
        EXPECT_EQ(image->orientation(), ExifReader::orientationFromExifValue(exif));
        // size() is compared with the upright size that Pillow printed, so for values 5 to 8 it
        // must already come out as 32 x 64.
        EXPECT_EQ(image->size(), (Size { double(want[0]), double(want[1]) })) << exif;
        auto upright = image->upright();
        ASSERT_TRUE(upright);
        int w = want[0], h = want[1];
        // The same quarter centres that the Python corners function samples, taken on the upright
        // size.
        int points[4][2] = { { w / 4, h / 4 }, { 3 * w / 4, h / 4 }, { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 } };
        for (int i = 0; i < 4; ++i) {
            expectNear(pixelAt(*upright, points[i][0], points[i][1]),
                { want[2 + 3 * i], want[3 + 3 * i], want[4 + 3 * i] }, 12,
                "exif " + std::to_string(exif) + " corner " + std::to_string(i));
        }
    }
}

TEST(ImageCodec, JpegRoundTripKeepsSizeAndColoursAndWritesNoMetadata)
{
    ScratchFolder folder;
    auto source = folder / "source.jpg";
    ASSERT_TRUE(pelmo::test::runPython(
        std::string(quadrants) + "import sys\nquadrants(96, 48).save(sys.argv[1], quality=100)", { source.string() }));
    // Turning the 96 x 48 source clockwise means the encoder must write the pixels 48 wide and 96
    // tall.
    auto image = Image::fromFile(source)->withOrientation(ImageOrientation::Right);
    auto encoded = folder / "encoded.jpg";
    pelmo::test::writeFileBytes(encoded, image.jpegData(1.0));
    // Turned upright in the pixels, since no orientation tag goes out with them.
    auto seen = pelmo::test::runPython(std::string(quadrants) + R"(
import sys
im = Image.open(sys.argv[1])
print('exif' in im.info or 'icc_profile' in im.info, im.mode)
corners(im)
)",
        { encoded.string() });
    ASSERT_TRUE(seen);
    // The first line Pillow prints must show that no EXIF or ICC data was written and that the
    // mode is RGB. Only the text after that line is parsed as numbers.
    EXPECT_EQ(seen->substr(0, seen->find('\n')), "False RGB");
    auto values = numbers(seen->substr(seen->find('\n')));
    ASSERT_EQ(values.size(), 14u);
    EXPECT_EQ(values[0], 48);
    EXPECT_EQ(values[1], 96);
    // Turned clockwise: blue (bottom-left) comes to the top-left, red to the top-right.
    expectNear({ values[2], values[3], values[4] }, { 0, 0, 255 }, 6, "top-left");
    expectNear({ values[5], values[6], values[7] }, { 255, 0, 0 }, 6, "top-right");
    expectNear({ values[8], values[9], values[10] }, { 255, 255, 255 }, 6, "bottom-left");
    expectNear({ values[11], values[12], values[13] }, { 0, 255, 0 }, 6, "bottom-right");
}

TEST(ImageCodec, LowerQualityGivesSmallerFiles)
{
    ScratchFolder folder;
    auto source = folder / "noise.png";
    // Random noise with a fixed seed compresses poorly and the same way each run, so each step up
    // in quality must grow the file.
    ASSERT_TRUE(pelmo::test::runPython(
        "import sys, random\nfrom PIL import Image\nrandom.seed(1)\n"
        "im = Image.frombytes('RGB', (128, 128), bytes(random.randrange(256) for _ in range(128*128*3)))\n"
        "im.save(sys.argv[1])",
        { source.string() }));
    auto image = Image::fromFile(source);
    ASSERT_TRUE(image);
    auto low = image->jpegData(0.1).size();
    auto middle = image->jpegData(0.5).size();
    auto high = image->jpegData(1.0).size();
    EXPECT_LT(low, middle);
    EXPECT_LT(middle, high);
    // Even quality 0.0 must still produce a file.
    EXPECT_FALSE(image->jpegData(0.0).empty());
}

TEST(ImageCodec, GreyAndCmykJpegsComeOutAsRgb)
{
    ScratchFolder folder;
    auto grey = folder / "grey.jpg";
    auto cmyk = folder / "cmyk.jpg";
    ASSERT_TRUE(pelmo::test::runPython(R"(
import sys
from PIL import Image
Image.new('L', (24, 16), 200).save(sys.argv[1], quality=100)
)",
        { grey.string() }));
    // ImageMagick writes pure red converted to CMYK. The decoder must convert it back to red
    // within 8.
    ASSERT_TRUE(pelmo::test::runProgram(
        { "convert", "-size", "24x16", "xc:rgb(255,0,0)", "-colorspace", "CMYK", "-quality", "100", cmyk.string() }));
    auto greyImage = Image::fromFile(grey);
    ASSERT_TRUE(greyImage);
    EXPECT_FALSE(greyImage->hasAlpha());
    expectNear(pixelAt(*greyImage, 5, 5), { 200, 200, 200 }, 2, "grey");
    // A picture without alpha still has the fourth byte set fully opaque.
    EXPECT_EQ(greyImage->pixels().row(5)[5 * 4 + 3], 255);
    auto cmykImage = Image::fromFile(cmyk);
    ASSERT_TRUE(cmykImage);
    EXPECT_EQ(cmykImage->size(), (Size { 24, 16 }));
    expectNear(pixelAt(*cmykImage, 5, 5), { 255, 0, 0 }, 8, "cmyk");
}

TEST(ImageCodec, DctScalingStaysAtOrAboveTheAskedUprightSize)
{
    ScratchFolder folder;
    auto file = folder / "big.jpg";
    ASSERT_TRUE(pelmo::test::runPython(std::string(quadrants) + R"(
import sys
exif = Image.Exif()
exif[0x0112] = 6
quadrants(800, 600).save(sys.argv[1], quality=90, exif=exif.tobytes())
)",
        { file.string() }));
    auto bytes = pelmo::test::readFileBytes(file);
    // The EXIF value 6 swaps the sides, so the stored 800 x 600 reads upright as 600 x 800. Twenty
    // bytes are not enough to reach the size, so nothing comes back.
    EXPECT_EQ(JpegCodec::uprightSize(bytes), (Size { 600, 800 }));
    EXPECT_FALSE(JpegCodec::uprightSize(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20)));
    struct Case {
        Size minimum;
        Size expectedUpright;
    };
    // Upright the picture is 600 x 800, so the asked size is matched against the turned sides.
    const Case cases[] = {
        { { 0, 0 }, { 600, 800 } },
        { { 75, 100 }, { 75, 100 } },
        { { 76, 100 }, { 150, 200 } },
        { { 300, 100 }, { 300, 400 } },
        { { 5000, 5000 }, { 600, 800 } },
    };
    for (const auto& c : cases) {
        auto image = Image::fromJPEG(bytes, c.minimum);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expectedUpright) << c.minimum.width << "x" << c.minimum.height;
        // Scaling keeps the orientation tag, so the image still reports Right.
        EXPECT_EQ(image->orientation(), ImageOrientation::Right);
    }
}

TEST(ImageCodec, PngInputsOfEveryKindDecodeToEightBitRgba)
{
    ScratchFolder folder;
    auto script = R"(
import sys
from PIL import Image
d = sys.argv[1]
rgba = Image.new('RGBA', (8, 4), (255, 0, 0, 128)); rgba.putpixel((0, 0), (0, 0, 255, 0)); rgba.save(d + '/rgba.png')
Image.new('RGB', (8, 4), (10, 20, 30)).save(d + '/rgb.png')
Image.new('L', (8, 4), 77).save(d + '/grey.png')
p = Image.new('P', (8, 4)); p.putpalette([0, 0, 0, 0, 200, 100]); p.paste(1, (0, 0, 8, 4)); p.save(d + '/palette.png')
Image.new('I;16', (8, 4), 65535).save(d + '/grey16.png')
)";
    ASSERT_TRUE(pelmo::test::runPython(script, { folder.path().string() }));
    struct Case {
        const char* file;
        bool alpha;
        std::uint8_t pixel[4];
    };
    // Pixel (3, 2) of each file is checked within 1. Red at alpha 128 is stored premultiplied, so
    // 255 becomes about 128, and the 16-bit white is reduced to 255.
    const Case cases[] = {
        { "rgba.png", true, { 128, 0, 0, 128 } }, // premultiplied
        { "rgb.png", false, { 10, 20, 30, 255 } },
        { "grey.png", false, { 77, 77, 77, 255 } },
        { "palette.png", false, { 0, 200, 100, 255 } },
        { "grey16.png", false, { 255, 255, 255, 255 } },
    };
    for (const auto& c : cases) {
        auto image = Image::fromFile(folder / c.file);
        ASSERT_TRUE(image) << c.file;
        EXPECT_EQ(image->hasAlpha(), c.alpha) << c.file;
        EXPECT_EQ(image->size(), (Size { 8, 4 })) << c.file;
        const std::uint8_t* p = image->pixels().row(2) + 3 * 4;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p[i], c.pixel[i], 1) << c.file << " byte " << i;
    }
    auto transparent = Image::fromFile(folder / "rgba.png");
    // Only pixel (0, 0) was made fully transparent, and its alpha must stay 0.
    EXPECT_EQ(transparent->pixels().row(0)[3], 0);
}

// Pixels held premultiplied must be turned back into straight values on output. For example, 40 at
// alpha 100 is held as about 16, and 16 * 255 / 100 gives about 40.8, hence the tolerance of 2 on
// colour while alpha must match exactly.
TEST(ImageCodec, PngEncodingKeepsStraightAlphaForAnIndependentReader)
{
    ScratchFolder folder;
    auto source = folder / "in.png";
    ASSERT_TRUE(pelmo::test::runPython(
        "import sys\nfrom PIL import Image\nImage.new('RGBA', (5, 3), (40, 80, 160, 100)).save(sys.argv[1])",
        { source.string() }));
    auto image = Image::fromFile(source);
    ASSERT_TRUE(image);
    auto out = folder / "out.png";
    pelmo::test::writeFileBytes(out, image->pngData());
    auto seen = pelmo::test::runPython("import sys\nfrom PIL import Image\nim = "
                                       "Image.open(sys.argv[1])\nprint(im.mode, *im.size, *im.getpixel((2, 1)))",
        { out.string() });
    ASSERT_TRUE(seen);
    std::istringstream words(*seen);
    std::string mode;
    words >> mode;
    EXPECT_EQ(mode, "RGBA");
    // Skipping the first five characters drops the "RGBA " word, which leaves the width, the
    // height and four channel values.
    auto values = numbers(seen->substr(5));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 3);
    EXPECT_NEAR(values[2], 40, 2);
    EXPECT_NEAR(values[3], 80, 2);
    EXPECT_NEAR(values[4], 160, 2);
    EXPECT_EQ(values[5], 100);
}

TEST(ImageCodec, BrokenOrForeignBytesGiveNoImage)
{
    // Each input is empty, cut off right after its opening bytes, or of a format the decoder does
    // not take.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        { 'G', 'I', 'F', '8', '9', 'a' },
        { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10 },
        { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13 },
    };
    for (const auto& bytes : inputs)
        EXPECT_FALSE(Image::fromData(bytes)) << bytes.size();
    EXPECT_FALSE(Image::fromFile("/nonexistent/picture.jpg"));
}

TEST(ImageCodec, AHeaderClaimingAHugePictureReservesNothing)
{
    // A PNG whose header alone claims 20000 x 20000 pixels (1.6 GB decoded).
    std::vector<std::uint8_t> header { 'I', 'H', 'D', 'R', 0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0 };
    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13 };
    png.insert(png.end(), header.begin(), header.end());
    // The CRC is computed properly, so the header is a valid chunk and only the size claim and the
    // missing pixel data remain to refuse.
    uLong crc = crc32(0, header.data(), static_cast<uInt>(header.size()));
    for (int shift : { 24, 16, 8, 0 })
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
    EXPECT_FALSE(Image::fromData(png));
    // The allocation itself refuses this size and returns nothing instead of reserving the memory.
    EXPECT_FALSE(PixelBuffer::allocate(20000, 20000, PixelFormat::RGBX));
}

TEST(ImageCodec, ExifReaderSurvivesMalformedSegments)
{
    // Prefixes the TIFF bytes with the "Exif" identifier and its two zero bytes, as an EXIF
    // segment carries them.
    auto segment = [](std::vector<std::uint8_t> tiff) {
        std::vector<std::uint8_t> bytes { 'E', 'x', 'i', 'f', 0, 0 };
        bytes.insert(bytes.end(), tiff.begin(), tiff.end());
        return bytes;
    };
    // Big-endian TIFF, one entry: orientation (short) 8.
    auto valid = segment({ 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0 });
    EXPECT_EQ(ExifReader::orientation(valid), ImageOrientation::Left);
    // Each broken segment is empty, cut short or altered from the valid layout, and each one must
    // give Up rather than fail.
    const std::vector<std::vector<std::uint8_t>> broken = {
        {},
        segment({ 'M', 'M', 0, 42 }),
        segment({ 'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xF0 }),
        segment({ 'M', 'M', 0, 42, 0, 0, 0, 8, 0xFF, 0xFF }),
        segment({ 'X', 'X', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0 }),
        std::vector<std::uint8_t>(valid.begin(), valid.end() - 6),
    };
    for (const auto& bytes : broken)
        EXPECT_EQ(ExifReader::orientation(bytes), ImageOrientation::Up) << bytes.size();
}

TEST(ImageCodec, ADeferredJpegDecodesOnlyTheRegionAskedForWhereItLies)
{
    ScratchFolder folder;
    // Red follows the column and green the row, so every pixel says where it came from.
    const auto writeGradient = [&](const std::string& name, int exif) {
        auto file = folder / name;
        EXPECT_TRUE(pelmo::test::runPython(R"(
import sys
from PIL import Image
w, h = 800, 600
im = Image.new('RGB', (w, h))
im.putdata([(x * 255 // (w - 1), y * 255 // (h - 1), 128) for y in range(h) for x in range(w)])
exif = Image.Exif()
exif[0x0112] = int(sys.argv[2])
im.save(sys.argv[1], quality=95, subsampling=0, exif=exif.tobytes())
)",
            { file.string(), std::to_string(exif) }));
        // The bytes are handed over as shared pointers, the form that fromJPEGDeferred takes.
        return std::make_shared<const std::vector<std::uint8_t>>(pelmo::test::readFileBytes(file));
    };
    const auto upright = writeGradient("up.jpg", 1);
    const auto turned = writeGradient("right.jpg", 6);
    struct Case {
        const char* what;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        Rect rect;
        Size minimum;
        Size expectedPixels;
    };
    // Rects are in upright points and the minimum is in pixels. "Whole at an eighth" asks for 90 x
    // 60, but an eighth of 800 x 600 (100 x 75) is the smallest scale that covers it. The turned
    // file is 600 x 800 upright, and half its 300 x 400 rect gives 150 x 200.
    const Case cases[] = {
        { "centre half, every pixel", upright, { 200, 150, 400, 300 }, { 400, 300 }, { 400, 300 } },
        { "centre half at half size", upright, { 200, 150, 400, 300 }, { 200, 150 }, { 200, 150 } },
        { "off the block grid", upright, { 13, 7, 101, 57 }, { 101, 57 }, { 101, 57 } },
        { "whole at an eighth", upright, { 0, 0, 800, 600 }, { 90, 60 }, { 100, 75 } },
        { "turned upright", turned, { 100, 200, 300, 400 }, { 150, 200 }, { 150, 200 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = Image::fromJPEGDeferred(c.bytes);
        const auto whole = Image::fromData(*c.bytes);
        ASSERT_TRUE(image && whole);
        const auto region = image->regionAtLeast(c.rect, c.minimum);
        ASSERT_TRUE(region);
        EXPECT_EQ(region->rect, c.rect);
        // The region keeps the asked rect as its size in points, while its pixel count follows the
        // chosen scale.
        EXPECT_EQ(region->image.size(), c.rect.size);
        const auto part = region->image.upright();
        const auto reference = whole->upright();
        ASSERT_TRUE(part && reference);
        ASSERT_EQ(part->pixelWidth(), c.expectedPixels.width);
        ASSERT_EQ(part->pixelHeight(), c.expectedPixels.height);
        // Corners and centre of the part against the same places decoded in full.
        const double step = c.rect.width() / c.expectedPixels.width;
        for (auto [u, v] : { std::pair { 0, 0 }, { part->pixelWidth() - 1, 0 }, { 0, part->pixelHeight() - 1 },
                 { part->pixelWidth() / 2, part->pixelHeight() / 2 } }) {
            // Maps the centre of part pixel u to the full-size pixel that covers it: at half size,
            // u = 0 gives 200 + 0.5 * 2 = 201.
            const int x = static_cast<int>(c.rect.minX() + (u + 0.5) * step);
            const int y = static_cast<int>(c.rect.minY() + (v + 0.5) * step);
            expectNear(pixelAt(*part, u, v), pixelAt(*reference, x, y), 4, std::to_string(u) + "," + std::to_string(v));
        }
    }
}
