#pragma once

#include <cstdint>

// The 1-based column and row of the 256 x 256 tile of the full-size photo in which a point lies.
struct TileInfo {
    std::int32_t xTile = 0;
    std::int32_t yTile = 0;

    friend bool operator==(const TileInfo&, const TileInfo&) = default;
};
