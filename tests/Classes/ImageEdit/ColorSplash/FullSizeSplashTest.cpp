#include "Classes/ImageEdit/ColorSplash/FullSizeSplash.h"
#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/BundleImages.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using FullSizeSplash::TileSpan;

constexpr std::uint8_t kSentinel = 0xA5;
// The screen's canvas: 320 x 436 points.
constexpr double kCanvasWidth = 320;
constexpr double kCanvasHeight = 436;

struct Size {
    int width;
    int height;
};

// A photo whose levels change along both sides, so that a misplaced or re-quantised pixel shows.
std::vector<std::uint8_t> gradient(int width, int height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
            p[3] = 255;
        }
    return pixels;
}

// Where the screen showed a photo of this size: fitted into the canvas, never enlarged.
platform::Rect shownRect(Size size)
{
    const double scale = std::min({ 1.0, kCanvasWidth / size.width, kCanvasHeight / size.height });
    const double width = size.width * scale;
    const double height = size.height * scale;
    return { (kCanvasWidth - width) / 2, (kCanvasHeight - height) / 2, width, height };
}

// A colour stroke along a row of the picture, in canvas points (y up), from one fraction of the
// shown width to another, in `steps` segments.
std::shared_ptr<CSPath> rowStroke(const platform::Rect& shown, double row, double from, double to, int steps)
{
    auto path = std::make_shared<CSPath>();
    path->setLineWidth(SplashRenderer::kDefaultLineWidth);
    const double y = kCanvasHeight - (shown.origin.y + shown.size.height * row);
    for (int i = 0; i <= steps; ++i) {
        const platform::Point point { shown.origin.x + shown.size.width * (from + (to - from) * i / steps), y };
        if (i == 0)
            path->moveToPointTileInfo(point, {});
        else
            path->lineToPointTileInfo(point, {});
    }
    return path;
}

class FullSizeSplashTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context && platform::GLContext::setCurrentContext(context));
        ASSERT_TRUE(brush);
    }
    void TearDown() override { (void)platform::GLContext::setCurrentContext(nullptr); }

    std::vector<std::uint8_t> render(
        Size size, const std::vector<std::uint8_t>& source, const std::vector<std::shared_ptr<CSPath>>& paths)
    {
        std::vector<std::uint8_t> output(source.size(), kSentinel);
        EXPECT_TRUE(FullSizeSplash::render({ source.data(), size.width, size.height }, paths, shownRect(size),
            kCanvasHeight, SplashRenderer::originalColours, *brush, output.data()));
        return output;
    }

    TestHome home;
    std::shared_ptr<platform::GLContext> context = platform::GLContext::create();
    std::optional<platform::Image> brush = platform::BundleImages::named("Particle.png");
};

TEST(FullSizeSplashTiles, TheLastTileEndsAtTheEdgeAndTheTilesCoverEveryPixelOnce)
{
    EXPECT_EQ(FullSizeSplash::tileSpans(1000),
        (std::vector<TileSpan> { { 0, 0, 256 }, { 256, 0, 256 }, { 512, 0, 256 }, { 744, 24, 232 } }));
    EXPECT_EQ(
        FullSizeSplash::tileSpans(750), (std::vector<TileSpan> { { 0, 0, 256 }, { 256, 0, 256 }, { 494, 18, 238 } }));
    EXPECT_EQ(FullSizeSplash::tileSpans(512), (std::vector<TileSpan> { { 0, 0, 256 }, { 256, 0, 256 } }));
    EXPECT_EQ(FullSizeSplash::tileSpans(256), (std::vector<TileSpan> { { 0, 0, 256 } }));
    EXPECT_EQ(FullSizeSplash::tileSpans(150), (std::vector<TileSpan> { { 0, 0, 150 } }));
    EXPECT_EQ(FullSizeSplash::tileSpans(4000, 1024),
        (std::vector<TileSpan> { { 0, 0, 1024 }, { 1024, 0, 1024 }, { 2048, 0, 1024 }, { 2976, 96, 928 } }));
    for (int size : { 1, 255, 257, 900, 1600, 4000 }) {
        int next = 0;
        for (const TileSpan& span : FullSizeSplash::tileSpans(size)) {
            EXPECT_EQ(span.origin + span.read, next) << size;
            EXPECT_LE(span.read + span.length, 256) << size;
            next += span.length;
        }
        EXPECT_EQ(next, size);
    }
}

// Unpainted, every pixel is the exact grey of its own source pixel: every one written, in its
// place, at eight bits.
TEST_F(FullSizeSplashTest, WithoutStrokesEveryPixelIsItsOwnGreyAtEveryLevel)
{
    for (const Size size : { Size { 1000, 750 }, Size { 512, 512 }, Size { 256, 256 }, Size { 200, 150 },
             Size { 900, 1600 }, Size { 4000, 3000 } }) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const auto source = gradient(size.width, size.height);
        const auto output = render(size, source, {});
        std::vector<std::uint8_t> grey(source.size());
        SplashRenderer::greyOf(source.data(), source.size() / 4, grey.data());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < output.size(); i += 4)
            wrong += output[i] != grey[i] || output[i + 1] != grey[i + 1] || output[i + 2] != grey[i + 2];
        EXPECT_EQ(wrong, 0u);
    }
}

// A stroke across the middle row keeps the photo's own colours under it on both sides of every
// tile border it crosses, and nowhere far from it; also one long segment (a fast finger) that
// starts far outside the tiles it crosses, and a stroke near the top through the first tile, the
// one drawn before any other; on a 12-megapixel photo too, whose mask is drawn coarser.
TEST_F(FullSizeSplashTest, StrokesBringTheColoursBackAcrossTileBorders)
{
    for (const Size size : { Size { 1000, 750 }, Size { 200, 150 }, Size { 900, 1600 }, Size { 4000, 3000 } })
        for (const int steps : { 20, 1 })
            for (const double row : { 0.5, 0.05 }) {
                SCOPED_TRACE(testing::Message()
                    << size.width << " x " << size.height << ", " << steps << " segments, row " << row);
                const auto source = gradient(size.width, size.height);
                const auto shown = shownRect(size);
                const auto output = render(size, source, { rowStroke(shown, row, 0.1, 0.9, steps) });
                auto pixel = [&](const std::vector<std::uint8_t>& pixels, int x, int y) {
                    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * size.width + x) * 4;
                    return std::array<int, 3> { p[0], p[1], p[2] };
                };
                const int y = static_cast<int>(size.height * row);
                for (int x = size.width / 5; x < size.width * 4 / 5; x += 7) {
                    const auto got = pixel(output, x, y);
                    const auto want = pixel(source, x, y);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_LE(std::abs(got[c] - want[c]), 3) << "x " << x;
                }
                const auto far = pixel(output, size.width / 2, row < 0.25 ? size.height * 19 / 20 : size.height / 20);
                EXPECT_EQ(far[0], far[1]);
                EXPECT_EQ(far[1], far[2]);
            }
}

}
