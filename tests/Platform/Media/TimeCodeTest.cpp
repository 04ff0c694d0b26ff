/*
 * Checks the time code that the camera pattern stamps into its frames. A drawn value must read
 * back exactly, wrap at TimeCode::range, and fail to read when damaged or absent. The round-trip
 * helper uses ffmpeg to shrink a frame, encode it as MPEG-4 and decode it to one grey byte a
 * pixel, so the code is read as a recording would hold it. The pattern tests compare read values
 * with the virtual clock's milliseconds or with frame numbers.
 */
#include "Platform/Media/TimeCode.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Media/CameraFeed.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Reads an image's own pixels, four bytes each.
std::optional<std::uint32_t> readImage(const Image& image)
{
    const PixelBuffer& pixels = image.pixels();
    return TimeCode::read(pixels.data(), pixels.width(), pixels.height(), pixels.bytesPerRow(), 4);
}

// A frame as a recording holds it: shrunk to `width` pixels across, encoded as MPEG-4 and decoded
// again by an independent tool, as one grey byte a pixel.
std::optional<std::uint32_t> readAfterMovieRoundTrip(
    const Image& frame, int width, const pelmo::test::ScratchFolder& scratch)
{
    const auto png = scratch / "frame.png";
    const auto movie = scratch / "frame.mp4";
    const auto grey = scratch / "frame.gray";
    pelmo::test::writeFileBytes(png, frame.pngData());
    // Keeps the aspect ratio, rounded down to an even height: a frame 300 wide and 400 high,
    // shrunk to 160 across, gives 213, then 212.
    const int height = frame.pixelHeight() * width / frame.pixelWidth() / 2 * 2;
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    if (!pelmo::test::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", png.string(), "-vf", "scale=" + size, "-c:v",
            "mpeg4", "-q:v", "8", movie.string() })
        || !pelmo::test::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-f", "rawvideo", "-pix_fmt",
            "gray", grey.string() }))
        return std::nullopt;
    const auto bytes = pelmo::test::readFileBytes(grey);
    // The raw file must hold exactly width times height grey bytes; otherwise nothing is read.
    if (bytes.size() != static_cast<std::size_t>(width * height))
        return std::nullopt;
    return TimeCode::read(bytes.data(), width, height, static_cast<std::size_t>(width), 1);
}

TEST(TimeCodeTest, ReadsBackWhatWasDrawnAndNothingElse)
{
    auto pixels = PixelBuffer::allocate(200, 120, PixelFormat::RGBX);
    ASSERT_TRUE(pixels);
    // Values at or above range wrap, so range + 5 reads back as 5.
    const struct {
        std::uint32_t drawn;
        std::uint32_t read;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 0xABCDEF, 0xABCDEF }, { TimeCode::range - 1, TimeCode::range - 1 },
        { TimeCode::range + 5, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        // The background is reset to mid-grey before each draw, so no earlier code shows through.
        std::fill_n(pixels->data(), pixels->bytesPerRow() * 120, 128);
        TimeCode::draw(*pixels, c.drawn);
        EXPECT_EQ(TimeCode::read(pixels->data(), 200, 120, pixels->bytesPerRow(), 4), c.read);
    }

    // One block flipped (the 17th of 32, pixels 100 to 105) fails the check.
    for (int y = 0; y < 120; ++y)
        std::fill_n(pixels->row(y) + 100 * 4, 6 * 4, pixels->row(y)[100 * 4] ^ 0xFF);
    EXPECT_EQ(TimeCode::read(pixels->data(), 200, 120, pixels->bytesPerRow(), 4), std::nullopt);
    // A plain grey field holds no code at all.
    std::fill_n(pixels->data(), pixels->bytesPerRow() * 120, 128);
    EXPECT_EQ(TimeCode::read(pixels->data(), 200, 120, pixels->bytesPerRow(), 4), std::nullopt);
    // Read as only 20 pixels wide, the same buffer gives nothing.
    EXPECT_EQ(TimeCode::read(pixels->data(), 20, 120, pixels->bytesPerRow(), 4), std::nullopt);
}

class CameraPatternTimeCodeTest : public HomeTest {
protected:
    VirtualClock clock;
    pelmo::test::ScratchFolder scratch;
};

TEST_F(CameraPatternTimeCodeTest, ThePatternShowsWhenEachFrameWasTakenEvenAfterAMovieRoundTrip)
{
    CameraFeed& feed = CameraFeed::shared();
    feed.usePattern();
    // The virtual clock's time in milliseconds, as the pattern stamps it.
    const std::uint32_t start = TimeCode::millisecondsAt(Clock::now());
    const CameraFrame first = feed.nextFrameFitting({ 320, 480 });
    Clock::advanceTo(Clock::now() + Clock::duration(1.25));
    const CameraFrame later = feed.nextFrame();

    EXPECT_EQ(readImage(first.image), start);
    // 1.25 s later adds 1250 ms, wrapped by range.
    EXPECT_EQ(readImage(later.image), (start + 1250) % TimeCode::range);
    // The code must survive both widths' shrinking and the lossy encoding.
    for (int width : { 160, 320 }) {
        SCOPED_TRACE(width);
        EXPECT_EQ(readAfterMovieRoundTrip(later.image, width, scratch), (start + 1250) % TimeCode::range);
    }
}

TEST_F(CameraPatternTimeCodeTest, AStillPatternMovesOnOnlyWithAShotAndCountsShotsWhateverTheTime)
{
    CameraFeed& feed = CameraFeed::shared();
    feed.useStillPattern({ 120, 160 });
    const CameraFrame preview = feed.nextFrameFitting({ 120, 160 });
    Clock::advanceTo(Clock::now() + Clock::duration(2.5));
    const CameraFrame samePreview = feed.nextFrameFitting({ 120, 160 });
    EXPECT_EQ(samePreview.number, preview.number);
    EXPECT_EQ(samePreview.image.pngData(), preview.image.pngData());
    // A still pattern stamps its frame number times 1000 instead of the time, so the 2.5 s that
    // passed changes neither the number nor the pixels.
    EXPECT_EQ(readImage(preview.image), preview.number * 1000 % TimeCode::range);

    // Taking the shot returns the frame the preview showed. Only the next preview moves on by one.
    const CameraFrame shot = feed.nextFrame();
    EXPECT_EQ(shot.number, preview.number);
    const CameraFrame after = feed.nextFrameFitting({ 120, 160 });
    EXPECT_EQ(after.number, shot.number + 1);
    EXPECT_EQ(readImage(after.image), after.number * 1000 % TimeCode::range);

    // The live pattern moves with every frame again.
    feed.usePattern({ 120, 160 });
    EXPECT_NE(feed.nextFrameFitting({ 120, 160 }).number, feed.nextFrameFitting({ 120, 160 }).number);
}

}
