#include "Classes/ImageEdit/ColorSplash/FullSizeSplash.h"

#include "Classes/ImageEdit/ColorSplash/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace FullSizeSplash {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

struct Tile {
    const TileSpan& x;
    const TileSpan& y;
};

// The photo's pixels under the tile, zero beyond the photo.
void copyIn(const Photo& photo, const Tile& tile, std::vector<std::uint8_t>& buffer)
{
    std::fill(buffer.begin(), buffer.end(), 0);
    const int columns = std::min(kTileSide, photo.width);
    const int rows = std::min(kTileSide, photo.height);
    for (int row = 0; row < rows; ++row)
        std::memcpy(buffer.data() + static_cast<std::size_t>(row) * kTileSide * kBytesPerPixel,
            photo.pixels
                + (static_cast<std::size_t>(tile.y.origin + row) * photo.width + tile.x.origin) * kBytesPerPixel,
            static_cast<std::size_t>(columns) * kBytesPerPixel);
}

void copyOut(const Photo& photo, const Tile& tile, const std::vector<std::uint8_t>& block, std::uint8_t* output)
{
    for (int row = 0; row < tile.y.length; ++row)
        std::memcpy(output
                + (static_cast<std::size_t>(tile.y.origin + tile.y.read + row) * photo.width + tile.x.origin
                      + tile.x.read)
                    * kBytesPerPixel,
            block.data() + static_cast<std::size_t>(row) * tile.x.length * kBytesPerPixel,
            static_cast<std::size_t>(tile.x.length) * kBytesPerPixel);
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
    // Eight bits a channel: the stored photo keeps every level of its gradients.
    SplashRenderer renderer;
    if (!renderer.setBrush(brush)
        || !renderer.createTargets(kTileSide, kTileSide, Texture2D::kTexture2DPixelFormat_RGBA8888))
        return false;
    renderer.setBrushColor(brushColor);
    SplashMapping mapping { canvasHeight, shown, photo.width / shown.size.width, photo.height / shown.size.height, {},
        kTileSide };
    const std::size_t tileBytes = static_cast<std::size_t>(kTileSide) * kTileSide * kBytesPerPixel;
    std::vector<std::uint8_t> colour(tileBytes);
    std::vector<std::uint8_t> grey(tileBytes);
    std::vector<std::uint8_t> block(tileBytes);
    for (const TileSpan& y : tileSpans(photo.height))
        for (const TileSpan& x : tileSpans(photo.width)) {
            const Tile tile { x, y };
            copyIn(photo, tile, colour);
            SplashRenderer::greyOf(colour.data(), static_cast<std::size_t>(kTileSide) * kTileSide, grey.data());
            if (!renderer.setPicturePixels(colour.data(), grey.data(), kTileSide))
                return false;
            mapping.origin = { static_cast<double>(x.origin), static_cast<double>(y.origin) };
            renderer.drawPaths(paths, mapping);
            renderer.drawIntoBuffer();
            renderer.readComposed(x.read, y.read, x.length, y.length, block.data());
            copyOut(photo, tile, block, output);
        }
    return true;
}

}
