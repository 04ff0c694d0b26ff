/*
 * Both methods append the point with its tile to the point list and extend the polyline in the
 * same way, so the two stay in step.
 */
#include "Classes/ImageEdit/ColorSplash/CSPath.h"

void CSPath::moveToPointTileInfo(platform::Point point, TileInfo tileInfo)
{
    mPath_.emplace_back(point, tileInfo);
    mCGPath_.moveToPoint(point);
}

void CSPath::lineToPointTileInfo(platform::Point point, TileInfo tileInfo)
{
    mPath_.emplace_back(point, tileInfo);
    mCGPath_.addLineToPoint(point);
}
