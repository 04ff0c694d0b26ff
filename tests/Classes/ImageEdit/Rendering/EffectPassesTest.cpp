/*
 * Renders a small test picture through each effect on its own and through a chain of effects, then
 * compares every colour channel with a reference computed here in doubles. Picture holds colours
 * from 0 to 1 with edge-clamped reads and bilinear samples. The reference helpers build new
 * Pictures from it with map: mixing, contrast, saturation, sharpening, colour matrices, hue turn
 * and inversion. effectCases pairs each effect number and value with its reference, and chainCase
 * covers several passes together. compare reports the largest difference in 0–255 steps and where
 * it occurs, and that difference must stay within the case's tolerance under both non-power-of-two
 * settings.
 */
#include "RenderingFixture.h"

#include "Classes/ImageEdit/Rendering/BufferRendering.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

using Colour = std::array<double, 3>;
using Matrix3 = std::array<Colour, 3>;

// The picture as colours from 0 to 1, with clamped reads and bilinear samples.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> colours;

    static Picture from(const Pixels& pixels, int width, int height)
    {
        // Only RGB is kept and alpha is dropped; rows stay in buffer order, so row 0 is the
        // buffer's first row.
        Picture picture { width, height, {} };
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            picture.colours.push_back({ pixels[i] / 255.0, pixels[i + 1] / 255.0, pixels[i + 2] / 255.0 });
        return picture;
    }
    const Colour& at(int x, int y) const
    {
        // Reads outside the picture repeat the nearest edge pixel, as a clamp-to-edge texture
        // does.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return colours[static_cast<std::size_t>(y) * width + x];
    }
    // The sample at (x + dx, y + dy) pixels, filtered as GL does it between pixel centres.
    Colour sample(int x, int y, double dx, double dy) const
    {
        const double sx = x + dx;
        const double sy = y + dy;
        // This uses floor, not truncation, so negative offsets pick the pixel to the left: sx =
        // -0.5 gives x0 = -1 and fx = 0.5.
        const int x0 = static_cast<int>(std::floor(sx));
        const int y0 = static_cast<int>(std::floor(sy));
        const double fx = sx - x0;
        const double fy = sy - y0;
        Colour result {};
        // With dx = 1.5 and dy = 0.5 at (0, 0), fx = fy = 0.5, and the result is the plain average
        // of pixels (1,0), (2,0), (1,1) and (2,1).
        for (int c = 0; c < 3; ++c)
            result[c] = (1 - fx) * (1 - fy) * at(x0, y0)[c] + fx * (1 - fy) * at(x0 + 1, y0)[c]
                + (1 - fx) * fy * at(x0, y0 + 1)[c] + fx * fy * at(x0 + 1, y0 + 1)[c];
        return result;
    }
    Picture map(const std::function<Colour(int, int)>& f) const
    {
        // Starts from a copy so the result has the same size; f then replaces every pixel.
        Picture out { width, height, colours };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.colours[static_cast<std::size_t>(y) * width + x] = f(x, y);
        return out;
    }
};

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

double greyOf(const Colour& c)
{
    return 0.292 * c[0] + 0.588 * c[1] + 0.114 * c[2];
}

Picture mixed(const Picture& source, const Picture& copy, double t)
{
    // When t is above 1 the mix extrapolates and one 1/255 step is added before clamping. At t = 2
    // a channel becomes 2·source − copy + 1/255.
    const double lift = t > 1.0 ? 1.0 / 255.0 : 0.0;
    return source.map([&](int x, int y) {
        Colour out {};
        for (int c = 0; c < 3; ++c)
            out[c] = clamp01(t * source.at(x, y)[c] + (1 - t) * copy.at(x, y)[c] + lift);
        return out;
    });
}

Picture contrasted(const Picture& p, double v)
{
    // Values at or above 1 are the gain itself; below 1 only half the distance from 1 is taken.
    // For example, v = 0.6 gives t = 0.8, so 0.75 maps to 0.8·0.25 + 0.5 = 0.7.
    const double t = v >= 1 ? v : 1 + (v - 1) / 2;
    return p.map([&](int x, int y) {
        Colour out {};
        for (int c = 0; c < 3; ++c)
            out[c] = clamp01(t * (p.at(x, y)[c] - 0.5) + 0.5);
        return out;
    });
}

Picture saturated(const Picture& p, double v)
{
    // The grey copy weights red, green and blue as greyOf does. Saturation then mixes toward that
    // grey, or past the source, with v as t.
    const Picture grey = p.map([&](int x, int y) {
        const double g = greyOf(p.at(x, y));
        return Colour { g, g, g };
    });
    return mixed(p, grey, v);
}

Picture sharpened(const Picture& p, double v)
{
    // The blur is an equal fifth of the centre plus four bilinear samples at half-pixel offsets
    // around it, so it reads pixels up to two away. Sharpening is the mix that moves away from
    // that blur.
    const Picture blurred = p.map([&](int x, int y) {
        Colour sum {};
        const std::array<std::array<double, 2>, 5> offsets { { { 0, 0 }, { 1.5, 0.5 }, { -1.5, -0.5 }, { -0.5, 1.5 },
            { 0.5, -1.5 } } };
        for (const auto& [dx, dy] : offsets) {
            const Colour s = p.sample(x, y, dx, dy);
            for (int c = 0; c < 3; ++c)
                sum[c] += 0.2 * s[c];
        }
        return sum;
    });
    return mixed(p, blurred, v);
}

Matrix3 diagonal(double r, double g, double b)
{
    return { { { r, 0, 0 }, { 0, g, 0 }, { 0, 0, b } } };
}

// Rodrigues' formula about the grey axis; the turn is clockwise looking down the axis from white.
Matrix3 hueTurn(double v)
{
    // The angle is 0 at v = 1, which gives the identity; v = 0.3 turns by 0.49π and v = 1.8 by
    // −0.56π.
    const double u = -0.7 * (v - 1) * std::numbers::pi;
    const double k = 1 / std::sqrt(3.0);
    const double c = std::cos(u);
    const double s = std::sin(u);
    Matrix3 m {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // This is the cross-product term for the unit grey axis (k, k, k): −k where j follows
            // i cyclically and +k where j precedes it.
            const double cross = i == j ? 0 : (((j - i + 3) % 3 == 1) ? -k : k);
            m[i][j] = (i == j ? c : 0) + s * cross + (1 - c) * k * k;
        }
    return m;
}

Picture transformed(const Picture& p, const Matrix3& m)
{
    return p.map([&](int x, int y) {
        Colour out {};
        // Each output channel is row r of the matrix times the input colour, clamped to 0..1 as a
        // stored byte would be.
        for (int r = 0; r < 3; ++r)
            out[r] = clamp01(m[r][0] * p.at(x, y)[0] + m[r][1] * p.at(x, y)[1] + m[r][2] * p.at(x, y)[2]);
        return out;
    });
}

Picture inverted(const Picture& p)
{
    return p.map([&](int x, int y) {
        const Colour& c = p.at(x, y);
        return Colour { 1 - c[0], 1 - c[1], 1 - c[2] };
    });
}

std::string named(const char* effect, int value)
{
    std::string name = effect;
    name += std::to_string(value);
    return name;
}

struct EffectCase {
    std::string name;
    int effect;
    float value;
    std::function<Picture(const Picture&)> expected;
    // The largest allowed difference in 0–255 steps; the sharpness cases raise it to 3 and the
    // chain to 4.
    int tolerance = 2;
};

std::vector<EffectCase> effectCases()
{
    // Indexed by filter number. Entry 2 is empty because number 2 is tested as the negative, with
    // inverted as its reference, and the loop below skips it.
    const std::array<Matrix3, 7> filters { {
        { { { 0.33, 0.33, 0.33 }, { 0.33, 0.33, 0.33 }, { 0.33, 0.33, 0.33 } } },
        { { { 0.293, 0.669, 0.089 }, { 0.249, 0.586, 0.068 }, { 0.172, 0.434, 0.031 } } },
        {},
        { { { 0.5, 0.27, 0.089 }, { 0.15, 0.59, 0.07 }, { 0.12, 0.24, 0.36 } } },
        { { { 0.6, 0.26, 0.37 }, { 0.1, 0.2, 0.3 }, { 0, 0, 0 } } },
        { { { 0.44, 0.13, 0.1 }, { 0.32, 0.43, 0.41 }, { 0.22, 0.23, 0.23 } } },
        { { { 0.16, 0.17, 0.16 }, { 0.35, 0.4, 0.4 }, { 0.43, 0.45, 0.44 } } },
    } };
    std::vector<EffectCase> cases;
    for (int filter : { 0, 1, 3, 4, 5, 6 })
        cases.push_back({ named("filter", filter), filter, 1.0f,
            [m = filters[filter]](const Picture& p) { return transformed(p, m); } });
    cases.push_back({ "negative", 2, 1.0f, inverted });
    for (float v : { 0.0f, 0.6f, 2.0f }) {
        // The name carries the value times ten, so brightness at 0.6 becomes brightness6.
        const int at = static_cast<int>(v * 10);
        // The gain is the square of the halved step: v = 0 gives 0.25, 0.6 gives 0.64 and 2 gives
        // 2.25.
        const double gain = (1 + (v - 1) / 2) * (1 + (v - 1) / 2);
        cases.push_back({ named("brightness", at), 7, v,
            [=](const Picture& p) { return transformed(p, diagonal(gain, gain, gain)); } });
        cases.push_back({ named("saturation", at), 8, v, [=](const Picture& p) { return saturated(p, v); } });
        cases.push_back({ named("contrast", at), 10, v, [=](const Picture& p) { return contrasted(p, v); } });
        cases.push_back({ named("sharpness", at), 11, v, [=](const Picture& p) { return sharpened(p, v); }, 3 });
        cases.push_back({ named("tint", at), 12, v, [=](const Picture& p) {
                             // Above 1, red and blue grow with v while green stays at 0.75.
                             // Otherwise red is 0.7, blue is 0.75, and green grows as v falls, so
                             // at v = 0 the diagonal is 0.7, 1.4, 0.75.
                             return transformed(p,
                                 v > 1 ? diagonal(1 + 0.3 * (v - 1), 0.75, 1 + 0.5 * (v - 1))
                                       : diagonal(0.7, 1 + 0.4 * (1 - v), 0.75));
                         } });
        cases.push_back({ named("temperature", at), 13, v, [=](const Picture& p) {
                             // At v = 2 the diagonal is 1.6, 1.02, 0.99; at v = 0 it is 0.98, 1.1,
                             // 1.95.
                             return transformed(p,
                                 v > 1 ? diagonal(1 + 0.6 * (v - 1), 1 + 0.02 * (v - 1), 1 - 0.01 * (v - 1))
                                       : diagonal(1 + 0.02 * (v - 1), 1 + 0.1 * (1 - v), 1 + 0.95 * (1 - v)));
                         } });
    }
    // Hue at 1.0 is included so that the identity turn is checked as well.
    for (float v : { 0.3f, 1.0f, 1.8f })
        cases.push_back({ named("hue", static_cast<int>(v * 10)), 9, v,
            [=](const Picture& p) { return transformed(p, hueTurn(v)); } });
    return cases;
}

// Every kind of pass at once, in the engine's order: contrast, sharpness, saturation, then the
// colour matrix (brightness before the filter).
EffectCase chainCase()
{
    // The same matrix as filter 1.
    const Matrix3 warm { { { 0.293, 0.669, 0.089 }, { 0.249, 0.586, 0.068 }, { 0.172, 0.434, 0.031 } } };
    return { "chain", -1, 0.0f,
        [=](const Picture& p) {
            // Brightness 1.2 gives a gain of (1 + 0.1)² = 1.21. The brightness matrix is a
            // multiple of the identity, so scaling the filter's entries by the gain equals
            // applying brightness before the filter.
            const double gain = 1.1 * 1.1;
            Matrix3 m {};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m[r][c] = gain * warm[r][c];
            // Contrast first, then sharpness, saturation and the matrix, matching the effect list
            // passed in the test.
            return transformed(saturated(sharpened(contrasted(p, 1.4), 1.5), 1.3), m);
        },
        4 };
}

// The largest difference of a colour channel between the render and the reference, and where.
struct Difference {
    int largest = 0;
    int x = 0;
    int y = 0;
};

Difference compare(const Pixels& rendered, const Picture& reference)
{
    Difference difference;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The reference is rounded to the nearest byte; the rendered buffer is read in the
                // same row order, with alpha skipped.
                const int expected = static_cast<int>(std::lround(reference.at(x, y)[c] * 255));
                const int got = rendered[(static_cast<std::size_t>(y) * reference.width + x) * 4 + c];
                // The comparison is strictly greater, so the first place with the largest
                // difference is the one reported; an exact match reports 0 at (0, 0).
                if (std::abs(expected - got) > difference.largest)
                    difference = { std::abs(expected - got), x, y };
            }
    return difference;
}

class EffectPassesTest : public RenderingFixture { };

TEST_F(EffectPassesTest, EachEffectMatchesItsFormula)
{
    // Odd sizes that are not powers of two, so the padded texture path is used when npot is off.
    constexpr int width = 37;
    constexpr int height = 29;
    const Pixels source = testPicture(width, height);
    const Picture picture = Picture::from(source, width, height);
    // Each case runs with and without non-power-of-two textures, so both the padded and the exact
    // texture paths must match the formulas.
    for (bool npot : { false, true }) {
        EffectPipeline::setNonPowerOfTwoSupported(npot);
        for (const auto& effectCase : effectCases()) {
            Pixels rendered(source.size());
            ASSERT_TRUE(BufferRendering::renderImageToBuffer(source.data(), width, height, rendered.data(),
                effectsWith({ { effectCase.effect, effectCase.value } }), 0));
            const Difference d = compare(rendered, effectCase.expected(picture));
            EXPECT_LE(d.largest, effectCase.tolerance)
                << effectCase.name << (npot ? " (npot)" : "") << " at " << d.x << "," << d.y;
        }
        const EffectCase chain = chainCase();
        Pixels rendered(source.size());
        // The chain's list is contrast 1.4, sharpness 1.5, saturation 1.3, brightness 1.2 and
        // filter 1, as chainCase models them.
        ASSERT_TRUE(BufferRendering::renderImageToBuffer(source.data(), width, height, rendered.data(),
            effectsWith({ { 10, 1.4f }, { 11, 1.5f }, { 8, 1.3f }, { 7, 1.2f }, { 1, 1.0f } }), 0));
        const Difference d = compare(rendered, chain.expected(picture));
        EXPECT_LE(d.largest, chain.tolerance) << "chain" << (npot ? " (npot)" : "") << " at " << d.x << "," << d.y;
    }
}

}
