#include "Classes/ImageEdit/ColorSplash/FullSizeSplash.h"

#include "Classes/ImageEdit/ColorSplash/Texture2D.h"

#include <algorithm>
#include <array>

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

// A tile pixel samples the half-size mask linearly at its centre: 3/4 of its own mask texel and
// 1/4 of the neighbour on its side, the edge texel repeated beyond the mask.
struct Tap {
    int near = 0;
    int far = 0;
};

Tap tapOf(int pixel)
{
    const int near = pixel / 2;
    const int far = pixel % 2 == 0 ? near - 1 : near + 1;
    return { near, std::clamp(far, 0, kMaskSide - 1) };
}

// x / 255 rounded, for x up to 255 x 255.
std::uint32_t divide255(std::uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The mask's coverage, three channels, for every pixel of one tile row, as the composing pass
// reads it: the texels weigh 9, 3, 3 and 1 sixteenths.
void coverageRow(const std::uint8_t* mask, int row, std::array<std::uint8_t, kTileSide * kChannels>& coverage)
{
    const Tap down = tapOf(row);
    const std::uint8_t* nearRow = mask + static_cast<std::size_t>(down.near) * kMaskSide * kBytesPerPixel;
    const std::uint8_t* farRow = mask + static_cast<std::size_t>(down.far) * kMaskSide * kBytesPerPixel;
    for (int x = 0; x < kTileSide; ++x) {
        const Tap across = tapOf(x);
        const std::size_t n = static_cast<std::size_t>(across.near) * kBytesPerPixel;
        const std::size_t f = static_cast<std::size_t>(across.far) * kBytesPerPixel;
        for (int c = 0; c < kChannels; ++c) {
            const unsigned sum = 9u * nearRow[n + c] + 3u * nearRow[f + c] + 3u * farRow[n + c] + farRow[f + c];
            coverage[static_cast<std::size_t>(x) * kChannels + c] = static_cast<std::uint8_t>((sum + 8) >> 4);
        }
    }
}

// The tile's output from its mask: the photo's colours where the mask covers it, over the grey;
// with a tint the grey darkened by the mask's colour instead.
void blendTile(const Photo& photo, const Tile& tile, const std::uint8_t* mask, bool tinted, std::uint8_t* output)
{
    std::array<std::uint8_t, kTileSide * kChannels> coverage {};
    for (int row = 0; row < tile.y.length; ++row) {
        coverageRow(mask, tile.y.read + row, coverage);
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

std::vector<TileSpan> tileSpans(int size)
{
    if (size <= kTileSide)
        return { { 0, 0, std::max(0, size) } };
    std::vector<TileSpan> spans;
    for (int origin = 0;; origin += kTileSide) {
        if (origin + kTileSide >= size) {
            const int last = size - kTileSide;
            spans.push_back({ last, origin - last, size - origin });
            return spans;
        }
        spans.push_back({ origin, 0, kTileSide });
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
    SplashMapping mapping { canvasHeight, shown, photo.width / shown.size.width, photo.height / shown.size.height, {},
        kTileSide };
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kMaskSide) * kMaskSide * kBytesPerPixel);
    const bool tinted = brushColor != SplashRenderer::originalColours;
    for (const TileSpan& y : tileSpans(photo.height))
        for (const TileSpan& x : tileSpans(photo.width)) {
            const Tile tile { x, y };
            mapping.origin = { static_cast<double>(x.origin), static_cast<double>(y.origin) };
            if (!renderer.drawMask(paths, mapping)) {
                greyTile(photo, tile, output);
                continue;
            }
            renderer.readMask(mask.data());
            blendTile(photo, tile, mask.data(), tinted, output);
        }
    return true;
}

}
