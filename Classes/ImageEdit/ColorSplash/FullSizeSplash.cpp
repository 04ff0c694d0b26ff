#include "Classes/ImageEdit/ColorSplash/FullSizeSplash.h"

#include "Classes/ImageEdit/ColorSplash/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace FullSizeSplash {

namespace {

constexpr std::size_t kBytesPerPixel = 4;
constexpr int kMaskSide = kTileSide / 2;
constexpr int kChannels = 3;

struct Tile {
    const TileSpan& x;
    const TileSpan& y;
};

// Where the tile's own pixels of `row` (counted from the first it gives) start, in the photo and
// in the output alike.
std::size_t offsetOf(const Photo& photo, const Tile& tile, int row)
{
    return (static_cast<std::size_t>(tile.y.origin + tile.y.read + row) * photo.width + tile.x.origin + tile.x.read)
        * kBytesPerPixel;
}

void greyTile(const Photo& photo, const Tile& tile, std::uint8_t* output)
{
    for (int row = 0; row < tile.y.length; ++row) {
        const std::size_t at = offsetOf(photo, tile, row);
        SplashRenderer::greyOf(photo.pixels + at, static_cast<std::size_t>(tile.x.length), output + at);
    }
}

// How finely the mask is drawn: each mask texel covers `texel` x `texel` photo pixels. The
// screen's mask has half a texel to a canvas point; the photo's keeps at least three times that
// (half its resolution at the least), where a stamp is still the 64-pixel brush enlarged, so a
// coarser mask stretched below differs from a finer one by a level or two at most, while the
// stamps cost a quarter of the drawing each time the texel doubles.
struct Grid {
    int texel = 2;
    int side() const { return kMaskSide * texel; }
};

Grid gridFor(double pixelsPerPoint)
{
    constexpr double kTexelsPerPoint = 1.5;
    Grid grid;
    while (grid.texel * 2 <= pixelsPerPoint / kTexelsPerPoint)
        grid.texel *= 2;
    return grid;
}

// A tile pixel samples the mask linearly at its centre: `weight` 256ths of the nearest texel,
// the rest of the neighbour on its side, the edge texel repeated beyond the mask.
struct Tap {
    int near = 0;
    int far = 0;
    unsigned weight = 256;
};

Tap tapOf(int pixel, int texel)
{
    const double at = (pixel + 0.5) / texel - 0.5;
    const int near = static_cast<int>(std::lround(at));
    const double offset = at - near;
    const int far = std::clamp(offset < 0 ? near - 1 : near + 1, 0, kMaskSide - 1);
    return { std::clamp(near, 0, kMaskSide - 1), far,
        static_cast<unsigned>(std::lround(256 * (1 - std::abs(offset)))) };
}

// x / 255 rounded, for x up to 255 x 255.
std::uint32_t divide255(std::uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The mask's coverage, three channels, for every pixel of one tile row.
void coverageRow(const std::uint8_t* mask, const std::vector<Tap>& taps, int row, std::vector<std::uint8_t>& coverage)
{
    const Tap& down = taps[static_cast<std::size_t>(row)];
    const std::uint8_t* nearRow = mask + static_cast<std::size_t>(down.near) * kMaskSide * kBytesPerPixel;
    const std::uint8_t* farRow = mask + static_cast<std::size_t>(down.far) * kMaskSide * kBytesPerPixel;
    for (std::size_t x = 0; x < taps.size(); ++x) {
        const Tap& across = taps[x];
        const std::size_t n = static_cast<std::size_t>(across.near) * kBytesPerPixel;
        const std::size_t f = static_cast<std::size_t>(across.far) * kBytesPerPixel;
        for (std::size_t c = 0; c < kChannels; ++c) {
            const unsigned upper = across.weight * nearRow[n + c] + (256 - across.weight) * nearRow[f + c];
            const unsigned lower = across.weight * farRow[n + c] + (256 - across.weight) * farRow[f + c];
            const unsigned sum = down.weight * upper + (256 - down.weight) * lower;
            coverage[x * kChannels + c] = static_cast<std::uint8_t>((sum + (1u << 15)) >> 16);
        }
    }
}

// The tile's output from its mask: the photo's colours where the mask covers it, over the grey;
// with a tint the grey darkened by the mask's colour instead.
void blendTile(const Photo& photo, const Tile& tile, const std::uint8_t* mask, const std::vector<Tap>& taps,
    bool tinted, std::uint8_t* output)
{
    std::vector<std::uint8_t> coverage(taps.size() * kChannels);
    for (int row = 0; row < tile.y.length; ++row) {
        coverageRow(mask, taps, tile.y.read + row, coverage);
        const std::size_t at = offsetOf(photo, tile, row);
        const std::uint8_t* in = photo.pixels + at;
        std::uint8_t* out = output + at;
        SplashRenderer::greyOf(in, static_cast<std::size_t>(tile.x.length), out);
        for (int x = 0; x < tile.x.length; ++x) {
            const std::uint8_t* m = coverage.data() + static_cast<std::size_t>(tile.x.read + x) * kChannels;
            const std::uint8_t* colour = in + static_cast<std::size_t>(x) * kBytesPerPixel;
            std::uint8_t* p = out + static_cast<std::size_t>(x) * kBytesPerPixel;
            const std::uint32_t grey = p[0];
            for (int c = 0; c < kChannels; ++c) {
                const std::uint32_t kept = grey * (255u - m[c]);
                p[c] = static_cast<std::uint8_t>(divide255(tinted ? kept : kept + colour[c] * std::uint32_t { m[c] }));
            }
        }
    }
}

}

std::vector<TileSpan> tileSpans(int size, int side)
{
    if (size <= side)
        return { { 0, 0, std::max(0, size) } };
    std::vector<TileSpan> spans;
    for (int origin = 0;; origin += side) {
        if (origin + side >= size) {
            const int last = size - side;
            spans.push_back({ last, origin - last, size - origin });
            return spans;
        }
        spans.push_back({ origin, 0, side });
    }
}

bool render(const Photo& photo, const std::vector<std::shared_ptr<CSPath>>& paths, const platform::Rect& shown,
    double canvasHeight, int brushColor, const platform::Image& brush, std::uint8_t* output)
{
    if (photo.width <= 0 || photo.height <= 0 || shown.size.width <= 0 || shown.size.height <= 0)
        return false;
    // Eight bits a channel: the mask keeps every level of a stamp's soft edge.
    SplashRenderer renderer;
    if (!renderer.setBrush(brush)
        || !renderer.createTargets(kTileSide, kTileSide, Texture2D::kTexture2DPixelFormat_RGBA8888))
        return false;
    renderer.setBrushColor(brushColor);
    const double scaleX = photo.width / shown.size.width;
    const double scaleY = photo.height / shown.size.height;
    const Grid grid = gridFor(std::min(scaleX, scaleY));
    // The strokes land on the tile as on a picture `reduction` times smaller.
    const double reduction = grid.texel / 2.0;
    SplashMapping mapping { canvasHeight, shown, scaleX / reduction, scaleY / reduction, {}, kTileSide };
    std::vector<Tap> taps(static_cast<std::size_t>(grid.side()));
    for (int pixel = 0; pixel < grid.side(); ++pixel)
        taps[static_cast<std::size_t>(pixel)] = tapOf(pixel, grid.texel);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kMaskSide) * kMaskSide * kBytesPerPixel);
    const bool tinted = brushColor != SplashRenderer::originalColours;
    for (const TileSpan& y : tileSpans(photo.height, grid.side()))
        for (const TileSpan& x : tileSpans(photo.width, grid.side())) {
            const Tile tile { x, y };
            mapping.origin = { x.origin / reduction, y.origin / reduction };
            if (!renderer.drawMask(paths, mapping)) {
                greyTile(photo, tile, output);
                continue;
            }
            renderer.readMask(mask.data());
            blendTile(photo, tile, mask.data(), taps, tinted, output);
        }
    return true;
}

}
