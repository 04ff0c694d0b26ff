#pragma once

#include "Classes/ImageEdit/ColorSplash/CSPoint.h"
#include "Platform/Graphics/Path.h"

#include <vector>

// One finger stroke: its points in the order touched, the same points as a polyline, and the
// brush it was painted with.
class CSPath {
public:
    static constexpr int kColorBrush = 0;
    static constexpr int kGreyBrush = 1;

    const std::vector<CSPoint>& path() const { return mPath_; }
    void setPath(std::vector<CSPoint> points) { mPath_ = std::move(points); }
    float lineWidth() const { return mLineWidth_; }
    void setLineWidth(float width) { mLineWidth_ = width; }
    int pathType() const { return mPathType_; }
    void setpathType(int type) { mPathType_ = type; }
    const platform::Path& CGPath() const { return mCGPath_; }

    // Starts a new piece of the polyline at the point.
    void moveToPointTileInfo(platform::Point point, TileInfo tileInfo);
    void lineToPointTileInfo(platform::Point point, TileInfo tileInfo);
    // Always the zero rectangle.
    platform::Rect getBoundingBox() const { return {}; }

private:
    std::vector<CSPoint> mPath_;
    float mLineWidth_ = 5.0f;
    int mPathType_ = kColorBrush;
    platform::Path mCGPath_;
};
