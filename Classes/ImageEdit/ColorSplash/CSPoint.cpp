/*
 * Builds a stroke point from a position and its tile.
 */
#include "Classes/ImageEdit/ColorSplash/CSPoint.h"

CSPoint::CSPoint(platform::Point point, TileInfo tileInfo)
    : mPoint_(point)
    , mTileInfo_(tileInfo)
{
}
