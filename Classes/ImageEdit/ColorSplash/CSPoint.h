#pragma once

#include "Classes/ImageEdit/ColorSplash/TileInfo.h"
#include "Platform/Graphics/Geometry.h"

// One point of a stroke, in the canvas coordinates of the tool's picture, with its tile.
class CSPoint {
public:
    CSPoint() = default;
    CSPoint(platform::Point point, TileInfo tileInfo);

    platform::Point point() const { return mPoint_; }
    void setPoint(platform::Point point) { mPoint_ = point; }
    TileInfo tileInfo() const { return mTileInfo_; }
    void setTileInfo(TileInfo tileInfo) { mTileInfo_ = tileInfo; }
    std::int32_t tileX() const { return mTileInfo_.xTile; }
    void setTileX(std::int32_t x) { mTileInfo_.xTile = x; }
    std::int32_t tileY() const { return mTileInfo_.yTile; }
    void setTileY(std::int32_t y) { mTileInfo_.yTile = y; }

private:
    platform::Point mPoint_;
    TileInfo mTileInfo_;
};
