/*
 * Checks VKFlashController's flash arithmetic against reference code restated in the test.
 * lifted() runs one pixel through the library's two steps in order. First classifyPixel produces a
 * per-pixel code, and then applyLuminanceForDataWidthHeightMaxMinFlashState takes that code
 * alongside the pixel and a strength. referenceLift recomputes the lift from value, minimum and
 * hue sector. referenceEqualised and referenceLifted extend the references to whole pictures, and
 * flashPixels is checked against them on seeded random pictures of up to 12 megapixels.
 */
#include "Classes/ImageEdit/VKFlashController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using RGB = std::array<int, 3>;

// The lift written out from its definition: value V and minimum m of the channels, hue in
// 1/256 sectors (red first among equal maxima), V' from the strength, the chroma scaled by
// V'/V, and the channels rebuilt from the sector.
RGB referenceLift(RGB in, int strength)
{
    const int r = in[0], g = in[1], b = in[2];
    const int v = std::max({ r, g, b });
    const int m = std::min({ r, g, b });
    // The lift term is zero at v = 0 and small near 255. At v = 128, t = 128 * 128 * 223 =
    // 3653632, so the four lifted values are 128, 155, 168 and 183. At v = 255, t = 48960 and
    // every shift gives 0.
    const int t = v * (256 - v) * (255 - v / 4);
    const int lifted[] = { v, v + (t >> 17), v + (t >> 18) + (t >> 17), v + (t >> 16) };
    const int vv = lifted[strength];
    const int delta = v - m;
    // Grey has no hue, so all three channels become vv.
    if (delta == 0)
        return { vv, vv, vv };
    int h;
    // Hue runs 1536 units per turn and 256 per sector, and only the red formula can go negative.
    if (r == v)
        h = (g - b) * 256 / delta;
    else if (g == v)
        h = 512 + (b - r) * 256 / delta;
    else
        h = 1024 + (r - g) * 256 / delta;
    // Integer division truncates toward zero, so (255, 0, 1) gives h = -256 / 255 = -1, which
    // wraps to 1535 in sector 5.
    if (h < 0)
        h += 1536;
    // Here delta > 0, so v > 0 and the division is defined, and the chroma keeps its share of the
    // new value.
    const int c = delta * vv / v;
    const int mm = vv - c;
    // f is the position within the sector, and rise climbs from mm while fall drops from vv by the
    // same step.
    const int f = h & 255;
    const int rise = mm + (f * c >> 8);
    const int fall = vv - (f * c >> 8);
    switch (h >> 8) {
    case 0:
        return { vv, rise, mm };
    case 1:
        return { fall, vv, mm };
    case 2:
        return { mm, vv, rise };
    case 3:
        return { mm, fall, vv };
    case 4:
        return { rise, mm, vv };
    default:
        return { vv, mm, fall };
    }
}

// Wraps one pixel with alpha 255 as a 1 x 1 picture, classifies it and lifts it with that code.
RGB lifted(RGB in, int strength)
{
    std::array<std::uint8_t, 4> pixel { static_cast<std::uint8_t>(in[0]), static_cast<std::uint8_t>(in[1]),
        static_cast<std::uint8_t>(in[2]), 255 };
    const std::uint8_t maxMin = VKFlashController::classifyPixel(pixel[0], pixel[1], pixel[2]);
    VKFlashController::applyLuminanceForDataWidthHeightMaxMinFlashState(pixel.data(), 1, 1, &maxMin, strength);
    EXPECT_EQ(pixel[3], 255) << "alpha is kept";
    return { pixel[0], pixel[1], pixel[2] };
}

TEST(FillFlashPixelsTest, ClassificationMarksLargestAndSmallestWithTheirTieRules)
{
    struct Case {
        RGB pixel;
        int expected;
    };
    // The expected codes are taken as given, and these cases pin how ties for largest and smallest
    // resolve.
    const Case cases[] = {
        { { 128, 128, 128 }, 0x42 }, // grey: red largest, green smallest
        { { 0, 0, 0 }, 0x42 },
        { { 200, 200, 10 }, 0x41 }, // red and green tie for largest: red
        { { 10, 200, 200 }, 0x24 }, // green and blue tie for largest: green
        { { 200, 10, 10 }, 0x42 }, // green and blue tie for smallest: green
        { { 10, 200, 10 }, 0x24 }, // red and blue tie for smallest: red
        { { 10, 10, 200 }, 0x12 },
        { { 10, 50, 200 }, 0x14 },
        { { 50, 200, 10 }, 0x21 },
        { { 200, 50, 100 }, 0x42 },
        { { 100, 50, 50 }, 0x42 },
        { { 100, 100, 50 }, 0x41 },
        { { 50, 100, 50 }, 0x24 },
        { { 100, 50, 100 }, 0x42 },
    };
    for (const auto& [pixel, expected] : cases)
        EXPECT_EQ(VKFlashController::classifyPixel(pixel[0], pixel[1], pixel[2]), expected)
            << pixel[0] << "," << pixel[1] << "," << pixel[2];
}

TEST(FillFlashPixelsTest, LiftMatchesTheFormulasOnChosenPixels)
{
    struct Case {
        RGB pixel;
        const char* why;
    };
    const Case cases[] = {
        { { 128, 128, 128 }, "grey" },
        { { 0, 0, 0 }, "black" },
        { { 255, 255, 255 }, "white" },
        { { 200, 200, 10 }, "red and green tie: the red formula" },
        { { 10, 200, 200 }, "green and blue tie: the green formula" },
        { { 200, 120, 40 }, "sector 0" },
        { { 120, 200, 40 }, "sector 1" },
        { { 40, 200, 120 }, "sector 2" },
        { { 40, 120, 200 }, "sector 3" },
        { { 120, 40, 200 }, "sector 4" },
        { { 200, 40, 120 }, "sector 5" },
        { { 255, 0, 1 }, "negative hue wraps" },
        { { 1, 0, 0 }, "darkest colour" },
    };
    for (int strength = 0; strength <= 3; ++strength)
        for (const auto& [pixel, why] : cases)
            EXPECT_EQ(lifted(pixel, strength), referenceLift(pixel, strength)) << why << " at " << strength;

    // The figures themselves, not only the agreement with the reference.
    EXPECT_EQ(lifted({ 128, 128, 128 }, VKFlashController::FlashLow), (RGB { 155, 155, 155 }));
    EXPECT_EQ(lifted({ 128, 128, 128 }, VKFlashController::FlashMedium), (RGB { 168, 168, 168 }));
    EXPECT_EQ(lifted({ 128, 128, 128 }, VKFlashController::FlashHigh), (RGB { 183, 183, 183 }));
    // Black has t = 0 and white's shifts all give 0, so both stay unchanged at every strength.
    for (int strength = 1; strength <= 3; ++strength) {
        EXPECT_EQ(lifted({ 0, 0, 0 }, strength), (RGB { 0, 0, 0 }));
        EXPECT_EQ(lifted({ 255, 255, 255 }, strength), (RGB { 255, 255, 255 }));
    }
}

TEST(FillFlashPixelsTest, LiftMatchesTheFormulasOverTheColourCube)
{
    // Steps of 15 hit 0 and 255 exactly, giving 18 values per channel and 5832 colours per
    // strength, and ASSERT stops at the first mismatch.
    for (int strength = 1; strength <= 3; ++strength)
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 15)
                for (int b = 0; b < 256; b += 15) {
                    const RGB in { r, g, b };
                    const RGB out = lifted(in, strength);
                    ASSERT_EQ(out, referenceLift(in, strength)) << r << "," << g << "," << b << " at " << strength;
                    ASSERT_GE(std::max({ out[0], out[1], out[2] }), std::max({ r, g, b }));
                    ASSERT_LE(std::max({ out[0], out[1], out[2] }), 255);
                }
}

// Width x height pixels of which `darkShare` in a hundred have every channel below 52.
std::vector<std::uint8_t> mostlyDark(int width, int height, int darkShare, unsigned seed)
{
    // The fixed seed gives the same picture every run, so the reference and flashPixels see
    // identical data.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < data.size(); i += 4) {
        // Dark pixels take 0 to 51 in every channel, and the rest take 52 to 255.
        const bool dark = static_cast<int>(random() % 100) < darkShare;
        for (int c = 0; c < 3; ++c)
            data[i + c] = static_cast<std::uint8_t>(dark ? random() % 52 : 52 + random() % 204);
        data[i + 3] = 255;
    }
    return data;
}

std::vector<std::uint8_t> referenceEqualised(std::vector<std::uint8_t> data)
{
    for (int c = 0; c < 3; ++c) {
        // The counts are 64-bit because a count up to the pixel total, times 255, would overflow
        // 32 bits at 12 megapixels.
        std::array<std::uint64_t, 256> cumulative {};
        for (std::size_t i = 0; i < data.size(); i += 4)
            ++cumulative[data[i + c]];
        for (int v = 1; v < 256; ++v)
            cumulative[v] += cumulative[v - 1];
        // Each value maps to its cumulative share scaled to 255. The brightest value present has
        // the full pixel count, cumulative[255], so it maps to 255.
        for (std::size_t i = 0; i < data.size(); i += 4)
            data[i + c] = static_cast<std::uint8_t>(cumulative[data[i + c]] * 255 / cumulative[255]);
    }
    return data;
}

std::vector<std::uint8_t> referenceLifted(std::vector<std::uint8_t> data, int strength)
{
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const RGB out = referenceLift({ data[i], data[i + 1], data[i + 2] }, strength);
        for (int c = 0; c < 3; ++c)
            data[i + c] = static_cast<std::uint8_t>(out[c]);
    }
    return data;
}

TEST(FillFlashPixelsTest, HighEqualisesAMostlyDarkPictureAndLiftsOtherwise)
{
    struct Case {
        int darkShare;
        int strength;
        bool equalises;
    };
    // At 80% dark only High equalises, while at 20% dark High lifts as well.
    const Case cases[] = {
        { 80, VKFlashController::FlashHigh, true },
        { 80, VKFlashController::FlashMedium, false },
        { 80, VKFlashController::FlashLow, false },
        { 20, VKFlashController::FlashHigh, false },
    };
    for (const auto& [darkShare, strength, equalises] : cases) {
        const auto source = mostlyDark(64, 48, darkShare, 7);
        auto data = source;
        VKFlashController::flashPixels(data.data(), 64, 48, strength);
        // Whichever path flashPixels takes must match its reference byte for byte, alpha included.
        const auto expected = equalises ? referenceEqualised(source) : referenceLifted(source, strength);
        EXPECT_EQ(data, expected) << darkShare << "% dark at " << strength;
    }
}

TEST(FillFlashPixelsTest, EqualisationCountsTwelveMegapixelsWithoutOverflow)
{
    constexpr int Width = 4000;
    constexpr int Height = 3000;
    // 4000 * 3000 = 12000000 pixels, and 12000000 * 255 = 3060000000 exceeds 2147483647.
    const auto source = mostlyDark(Width, Height, 90, 11);
    auto data = source;
    VKFlashController::flashPixels(data.data(), Width, Height, VKFlashController::FlashHigh);
    const auto expected = referenceEqualised(source);
    ASSERT_EQ(data.size(), expected.size());
    // EXPECT_TRUE keeps a mismatch from printing two 48-million-byte vectors.
    EXPECT_TRUE(data == expected);
    // The brightest value of each channel maps to 255, and alpha stays.
    std::array<int, 3> brightest {};
    for (std::size_t i = 0; i < data.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            brightest[c] = std::max<int>(brightest[c], data[i + c]);
    EXPECT_EQ(brightest, (std::array<int, 3> { 255, 255, 255 }));
    EXPECT_EQ(data[3], 255);
}

}
