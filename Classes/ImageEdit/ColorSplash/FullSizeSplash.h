#pragma once

#include "Classes/ImageEdit/ColorSplash/SplashRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSPath;

// The strokes painted on the screen's picture replayed on the full-size photo a tile at a time,
// so that no texture grows with the photo. GL stamps each tile's mask as the screen does, at half
// the photo's resolution or coarser on a large photo, never below three times the screen's own;
// the photo itself never goes to GL: its grey and the blend through the stretched mask are made
// here, and tiles no stamp reaches are only greyed. Main thread, a GL context current.
namespace FullSizeSplash {

inline constexpr int kTileSide = 256;

// One tile of `side` pixels along a side: it starts at `origin` and gives the pixels from
// origin + read on, for `length` pixels. The last tile is moved back to end at the edge (read
// skips what the one before it gave); a side shorter than a tile is one tile padded beyond the
// picture.
struct TileSpan {
    int origin = 0;
    int read = 0;
    int length = 0;

    friend bool operator==(const TileSpan&, const TileSpan&) = default;
};
std::vector<TileSpan> tileSpans(int size, int side = kTileSide);

struct Photo {
    // RGBA rows, top first, of width x height pixels.
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Writes every pixel of `output` (width x height x 4 bytes) once: the photo grey, with its
// colours (or the tint) where the strokes painted. `shown` is where the picture lay on a canvas
// of `canvasHeight` points. False, with the output incomplete, when the tile targets cannot be
// made.
[[nodiscard]] bool render(const Photo& photo, const std::vector<std::shared_ptr<CSPath>>& paths,
    const platform::Rect& shown, double canvasHeight, int brushColor, const platform::Image& brush,
    std::uint8_t* output);

}
