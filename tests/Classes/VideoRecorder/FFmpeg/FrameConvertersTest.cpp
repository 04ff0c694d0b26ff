/*
 * Checks the converters that turn a four-byte-per-pixel screen grab into planar YUV 4:2:0 frames
 * against a reference written here in plain integer arithmetic. The reference picks source pixels
 * for each frame pixel through samplePositions, which covers upright or rotated, copied or halved,
 * and single or double scale. It averages the picked samples and applies referenceFilter's
 * formula, then derives Y for each pixel and U and V for each 2 × 2 block. convert runs the real
 * converter between guard fences. Separate tests pin flat levels, single-pixel filter colours and
 * the queued-frame layout.
 */
#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Channels are ints so that two-sample sums, up to 510, and the formulas' intermediates cannot
// wrap.
struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

// A screen grab in the handset's layout: one word per pixel, blue, green, red, alpha in memory.
struct Grab {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    // bytes.at() is bounds-checked, so a sample position outside the grab throws rather than
    // reading past it.
    Colour at(int column, int row) const
    {
        const std::uint8_t* p = &bytes.at(4 * (row * width + column));
        return { p[2], p[1], p[0] };
    }
};

Grab makeGrab(int width, int height, unsigned seed)
{
    // Half the pixels come from colours that sit on a filter's branch or clamp, the rest at random.
    static const Colour special[] = { { 255, 255, 255 }, { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 100, 100, 50 },
        { 200, 100, 50 }, { 30, 200, 199 }, { 40, 41, 250 }, { 230, 10, 5 }, { 225, 223, 33 }, { 12, 34, 32 },
        { 255, 254, 1 } };
    std::mt19937 random(seed);
    Grab grab { width, height, std::vector<std::uint8_t>(4 * width * height) };
    for (int i = 0; i < width * height; ++i) {
        Colour c = special[random() % std::size(special)];
        if (random() % 2)
            c = { static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                static_cast<int>(random() % 256) };
        grab.bytes[4 * i] = c.b;
        grab.bytes[4 * i + 1] = c.g;
        grab.bytes[4 * i + 2] = c.r;
        grab.bytes[4 * i + 3] = 255;
    }
    return grab;
}

// Only the top is clamped: every formula passed here stays at or above zero.
int clamp(int v)
{
    return v > 254 ? 255 : v;
}

// The filter table, on one sample: its channels and the sums of the two pixels it came from.
Colour referenceFilter(int f, Colour c, Colour sum)
{
    const int s = c.r + c.g + c.b;
    // grey is s/16 + s/4, about 0.31 of the sum: pure green gives 15 + 63 = 78, and white gives 47
    // + 191 = 238.
    const int grey = (s >> 4) + (s >> 2);
    const int l = (c.r + 2 * c.g + c.b) >> 2;
    switch (f) {
    case 1:
        return { clamp(grey), clamp(grey), clamp(grey) };
    case 2:
        return { clamp((96 * c.r + 192 * c.g + 48 * c.b) >> 8), clamp((80 * c.r + 160 * c.g + 40 * c.b) >> 8),
            clamp((64 * c.r + 128 * c.g + 32 * c.b) >> 8) };
    case 3:
        // Red survives only when it is at least twice green plus blue. Anything else turns grey,
        // so pure green becomes 78, 78, 78.
        return c.r >= 2 * (c.g + c.b) ? c : Colour { grey, grey, grey };
    case 4:
        return { c.b, c.g, c.r };
    case 5:
        return { c.g, c.r, c.b };
    case 6:
        return { 255 - c.r, 255 - c.g, 255 - c.b };
    case 9:
        // White has l = 255, which gives 0, 48, 48; black gives 223, 255, 255.
        return { l > 222 ? 0 : 223 - l, clamp(303 - l), clamp(303 - l) };
    case 10:
        // Uses the two-sample sums, about three quarters of the average plus an offset. A single
        // pixel's sum is twice that pixel, so red 16 gives 4 + 8 + 56 = 68.
        return { clamp((sum.r >> 3) + (sum.r >> 2) + 56), clamp((sum.g >> 3) + (sum.g >> 2) + 24),
            clamp((sum.b >> 2) + (sum.b >> 3)) };
    case 11:
        // The strongest channel rises by its lead over the runner-up, up to 255: 200, 100, 50
        // becomes 255, 100, 50. A tie for the top, as in 100, 100, 50, leaves the colour alone.
        if (c.r > c.g && c.r > c.b)
            return { std::min(255, c.r + std::min(c.r - c.g, c.r - c.b)), c.g, c.b };
        if (c.g > c.r && c.g > c.b)
            return { c.r, std::min(255, c.g + std::min(c.g - c.r, c.g - c.b)), c.b };
        if (c.b > c.r && c.b > c.g)
            return { c.r, c.g, std::min(255, c.b + std::min(c.b - c.r, c.b - c.g)) };
        return c;
    case 12:
        return { c.r < 224 ? c.r + 32 : 255, c.g < 224 ? c.g + 32 : 255, c.b > 32 ? c.b - 32 : 0 };
    default:
        return c;
    }
}

struct Position {
    int column, row;
};

struct Mode {
    bool rotated;
    bool reduce;
    bool doubleScale;
};

// The sampling table for frame pixel (x, y), with the double-scale rules spelled out case by case.
std::vector<Position> samplePositions(Mode m, int regionHeight, int x, int y)
{
    // Rotated, frame row y reads grab column H - 1 - y and frame column x reads grab row x, so
    // with H = 8 row 0 reads column 7. Reducing returns two diagonal neighbours for the caller to
    // average.
    const int H = regionHeight;
    if (!m.doubleScale) {
        if (!m.rotated)
            return m.reduce ? std::vector<Position> { { 2 * x, 2 * y }, { 2 * x + 1, 2 * y + 1 } }
                            : std::vector<Position> { { x, y } };
        return m.reduce ? std::vector<Position> { { H - 2 - 2 * y, 2 * x }, { H - 1 - 2 * y, 2 * x + 1 } }
                        : std::vector<Position> { { H - 1 - y, x } };
    }
    if (m.reduce) {
        const Position first = m.rotated ? Position { 2 * (H - 2 - 2 * y), 4 * x } : Position { 4 * x, 4 * y };
        return { first, { first.column + 2, first.row + 1 } };
    }
    // Copying at double scale takes every other column, and rows in pairs: frame rows 0, 1, 2, 3
    // read grab rows 0, 1, 4, 5.
    if (!m.rotated)
        return { { 2 * x, 4 * (y / 2) + y % 2 } };
    return { { 2 * (H - 1 - y), 4 * (x / 2) + x % 2 } };
}

struct Planes {
    int w, h;
    std::vector<int> y, u, v;
};

Planes referenceFrame(const Grab& grab, Mode m, int W, int H, int f)
{
    // Halving turns the 16 × 8 region into an 8 × 4 frame.
    const int w = m.reduce ? W / 2 : W;
    const int h = m.reduce ? H / 2 : H;
    if (f == 8) {
        // The left half stays as it is unfiltered and is mirrored onto the right half.
        Planes p = referenceFrame(grab, m, W, H, 0);
        for (int row = 0; row < h; ++row)
            for (int x = w / 2; x < w; ++x)
                p.y[row * w + x] = p.y[row * w + w - 1 - x];
        for (int row = 0; row < h / 2; ++row)
            for (int i = w / 4; i < w / 2; ++i) {
                p.u[row * (w / 2) + i] = p.u[row * (w / 2) + w / 2 - 1 - i];
                p.v[row * (w / 2) + i] = p.v[row * (w / 2) + w / 2 - 1 - i];
            }
        return p;
    }
    // Filter 7 mirrors the frame by reading the source of column w - 1 - x.
    auto positionsOf = [&](int x, int y) { return samplePositions(m, H, f == 7 ? w - 1 - x : x, y); };
    auto sampleOf = [&](int x, int y) {
        const auto positions = positionsOf(x, y);
        const Colour a = grab.at(positions.front().column, positions.front().row);
        const Colour b = grab.at(positions.back().column, positions.back().row);
        // With one position both samples are the same pixel, so the average is that pixel and the
        // sum is twice it.
        const Colour average { (a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1 };
        return referenceFilter(f, average, { a.r + b.r, a.g + b.g, a.b + b.b });
    };
    Planes p { w, h, std::vector<int>(w * h), std::vector<int>(w * h / 4), std::vector<int>(w * h / 4) };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = sampleOf(x, y);
            // White gives (216 × 255) >> 8 = 215, plus 16 = 231; black gives 16.
            p.y[y * w + x] = ((64 * c.r + 128 * c.g + 24 * c.b) >> 8) + 16;
        }
    for (int j = 0; j < h / 2; ++j)
        for (int i = 0; i < w / 2; ++i) {
            Colour c { 0, 0, 0 };
            if (m.reduce) {
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const Colour s = sampleOf(2 * i + dx, 2 * j + dy);
                        c = { c.r + s.r, c.g + s.g, c.b + s.b };
                    }
                c = { c.r >> 2, c.g >> 2, c.b >> 2 };
            } else {
                // The block pixel whose source lies at the smallest column and row.
                Position best { 1 << 30, 1 << 30 };
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const Position at = positionsOf(2 * i + dx, 2 * j + dy).front();
                        // Both coordinates must be no larger, so which block pixel wins depends on
                        // where the sources land, and that differs when rotated.
                        if (at.column <= best.column && at.row <= best.row) {
                            best = at;
                            c = sampleOf(2 * i + dx, 2 * j + dy);
                        }
                    }
            }
            // Grey cancels out of chroma: white gives U = (4 × 255) >> 8 + 128 = 131 and V = 128.
            // Negative sums shift toward minus infinity, as C++20 defines.
            p.u[j * (w / 2) + i] = ((112 * c.b - 72 * c.g - 36 * c.r) >> 8) + 128;
            p.v[j * (w / 2) + i] = ((112 * c.r - 96 * c.g - 16 * c.b) >> 8) + 128;
        }
    return p;
}

constexpr std::uint8_t guardByte = 0xA5;
constexpr int guardLength = 64;

// Converts into a buffer fenced by guard bytes, checks the fences, and returns the three planes.
Planes convert(const Grab& grab, Mode m, int W, int H, int f)
{
    const int w = m.reduce ? W / 2 : W;
    const int h = m.reduce ? H / 2 : H;
    // Luma takes w × h bytes and each chroma plane a quarter of that: 48 bytes in all for 8 × 4.
    std::vector<std::uint8_t> buffer(w * h * 3 / 2 + 2 * guardLength, guardByte);
    std::uint8_t* frame = buffer.data() + guardLength;
    const YuvPlanes planes { frame, frame + w * h, frame + w * h * 5 / 4 };
    const auto converter = m.rotated ? convertFrameRotated : convertFrameUpright;
    EXPECT_EQ(converter(grab.bytes.data(), W, H, planes, w, h, f, m.doubleScale), 0);
    for (int i = 0; i < guardLength; ++i) {
        EXPECT_EQ(buffer[i], guardByte) << "wrote before the frame";
        EXPECT_EQ(buffer[buffer.size() - 1 - i], guardByte) << "wrote after the frame";
    }
    return { w, h, std::vector<int>(frame, frame + w * h), std::vector<int>(frame + w * h, frame + w * h * 5 / 4),
        std::vector<int>(frame + w * h * 5 / 4, frame + w * h * 3 / 2) };
}

// A region of 16 x 8 points keeps every frame width a multiple of four, so the half mirror has no
// chroma column that straddles the middle.
constexpr int regionLong = 16;
constexpr int regionShort = 8;

Grab grabFor(Mode m, unsigned seed)
{
    // The screen is the region's rows for the upright converter, its columns for the rotated one.
    const int scale = m.doubleScale ? 2 : 1;
    // Upright grabs are 16 × 8 and rotated ones 8 × 16, both doubled at double scale.
    return m.rotated ? makeGrab(regionShort * scale, regionLong * scale, seed)
                     : makeGrab(regionLong * scale, regionShort * scale, seed);
}

class FrameConverterModes : public testing::TestWithParam<std::tuple<bool, bool, bool>> { };

TEST_P(FrameConverterModes, EveryFilterMatchesTheFormulasByteForByte)
{
    const Mode m { std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam()) };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Grab grab = grabFor(m, seed);
        // Each of three seeds runs every filter against the reference.
        for (int f = 0; f < videoFilterCount; ++f) {
            SCOPED_TRACE(testing::Message() << "filter " << f << " seed " << seed);
            const Planes expected = referenceFrame(grab, m, regionLong, regionShort, f);
            const Planes actual = convert(grab, m, regionLong, regionShort, f);
            EXPECT_EQ(actual.y, expected.y);
            EXPECT_EQ(actual.u, expected.u);
            EXPECT_EQ(actual.v, expected.v);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Converters, FrameConverterModes,
    testing::Combine(testing::Bool(), testing::Bool(), testing::Bool()), [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "Rotated" : "Upright")
            + (std::get<1>(info.param) ? "Reduce" : "Copy") + (std::get<2>(info.param) ? "DoubleScale" : "SingleScale");
    });

TEST(FrameConverters, WhiteAndBlackScreensGiveTheSameLevelsInEveryMode)
{
    // Every sample and average is the same colour, so white must give 231, 131, 128 and black 16,
    // 128, 128 in every mode.
    for (const auto& [level, expected] : { std::pair { 255, std::array { 231, 131, 128 } }, { 0, { 16, 128, 128 } } }) {
        for (int mode = 0; mode < 8; ++mode) {
            // Bits 0, 1 and 2 set rotation, halving and double scale, covering all eight
            // combinations.
            const Mode m { (mode & 1) != 0, (mode & 2) != 0, (mode & 4) != 0 };
            Grab grab = grabFor(m, 0);
            std::fill(grab.bytes.begin(), grab.bytes.end(), static_cast<std::uint8_t>(level));
            const Planes p = convert(grab, m, regionLong, regionShort, 0);
            EXPECT_TRUE(std::all_of(p.y.begin(), p.y.end(), [&](int v) { return v == expected[0]; })) << mode;
            EXPECT_TRUE(std::all_of(p.u.begin(), p.u.end(), [&](int v) { return v == expected[1]; })) << mode;
            EXPECT_TRUE(std::all_of(p.v.begin(), p.v.end(), [&](int v) { return v == expected[2]; })) << mode;
        }
    }
}

TEST(FrameConverters, PixelFilterGivesTheDocumentedColours)
{
    struct Case {
        int filter;
        std::uint32_t pixel;
        std::array<std::uint8_t, 4> rgba;
    };
    // Filters 7 and 8 leave a lone pixel unchanged, even with a byte above the 0xRRGGBB colour.
    const Case cases[] = {
        { 3, 0xFF0000, { 255, 0, 0, 255 } },
        { 3, 0x00FF00, { 78, 78, 78, 255 } },
        { 11, 0x646432, { 100, 100, 50, 255 } },
        { 11, 0xC86432, { 255, 100, 50, 255 } },
        { 9, 0xFFFFFF, { 0, 48, 48, 255 } },
        { 9, 0x000000, { 223, 255, 255, 255 } },
        { 7, 0x123456, { 0x12, 0x34, 0x56, 255 } },
        { 8, 0xFF123456, { 0x12, 0x34, 0x56, 255 } },
        { 10, 0x102030, { 68, 48, 36, 255 } },
        { 12, 0xF01040, { 255, 48, 32, 255 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterPixelToRGBA(c.pixel, c.filter), c.rgba) << "filter " << c.filter << " pixel " << c.pixel;
}

TEST(FrameConverters, QueuedFrameLaysOutThePlanesAndFollowsTheOrientation)
{
    for (const bool rotated : { false, true }) {
        const Mode m { rotated, true, false };
        const Grab grab = grabFor(m, 7);
        const FrameGeometry geometry { regionLong, regionShort, regionLong / 2, regionShort / 2, 4, rotated, false };
        std::vector<std::uint8_t> frame(geometry.frameSize());
        convertQueuedFrame(geometry, std::make_shared<const std::vector<std::uint8_t>>(grab.bytes), frame.data());
        const Planes expected = referenceFrame(grab, m, regionLong, regionShort, 4);
        std::vector<int> laidOut = expected.y;
        laidOut.insert(laidOut.end(), expected.u.begin(), expected.u.end());
        laidOut.insert(laidOut.end(), expected.v.begin(), expected.v.end());
        // The frame holds the Y plane, then U, then V, with no gap.
        EXPECT_EQ(std::vector<int>(frame.begin(), frame.end()), laidOut) << "rotated " << rotated;
    }
    // No grab, or a grab of a smaller screen than the region (a double-scale region over a
    // single-scale grab), leaves the frame as it was.
    std::vector<std::uint8_t> untouched(12, 7);
    convertQueuedFrame({ 4, 4, 4, 2, 0, false, false }, nullptr, untouched.data());
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(12, 7));
    const FrameGeometry doubled { 4, 4, 4, 2, 0, true, true };
    convertQueuedFrame(doubled, std::make_shared<const std::vector<std::uint8_t>>(4 * 4 * 4, 200), untouched.data());
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(12, 7));
}

} // namespace
