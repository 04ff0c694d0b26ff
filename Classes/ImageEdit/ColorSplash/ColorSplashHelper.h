#pragma once

#include "Classes/ImageEdit/ColorSplash/TileInfo.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <vector>

namespace platform {
class UndoManager;
}

class CSPath;
class UpdateCSDisplayDelegate;

// The colour-splash tool's strokes: the finished ones in drawing order and the one in progress.
// Each finished stroke is one undo step; undoing takes the newest stroke out and asks the
// delegate to redraw what is left, redoing puts it back at the end. Main thread only.
class ColorSplashHelper {
public:
    ColorSplashHelper();
    ~ColorSplashHelper();
    ColorSplashHelper(const ColorSplashHelper&) = delete;
    ColorSplashHelper& operator=(const ColorSplashHelper&) = delete;

    // Opens a stroke; one still open is dropped without being finished.
    void startCSAtPointWithSizeTypeTileInfo(platform::Point point, float width, int type, TileInfo tileInfo);
    void moveCSToPointTileInfo(platform::Point point, TileInfo tileInfo);
    // Closes the open stroke with the point and commits it.
    void endCSAtPointTileInfo(platform::Point point, TileInfo tileInfo);

    // Appends the stroke, recording its removal as the undo step; asks for no redraw.
    void addCSPath(const std::shared_ptr<CSPath>& path);
    // Takes the stroke out, records adding it back, and asks the delegate to redraw.
    void removeCSPath(const std::shared_ptr<CSPath>& path);

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    const std::vector<std::shared_ptr<CSPath>>& getPathList() const { return mCSPathList_; }
    // None between strokes.
    const std::shared_ptr<CSPath>& getCurrentCSPath() const { return mCurrentPath_; }
    void setCurrentCSPath(std::shared_ptr<CSPath> path) { mCurrentPath_ = std::move(path); }

    std::weak_ptr<UpdateCSDisplayDelegate> delegate() const { return mDelegate_; }
    void setDelegate(std::weak_ptr<UpdateCSDisplayDelegate> delegate) { mDelegate_ = std::move(delegate); }

private:
    std::vector<std::shared_ptr<CSPath>> mCSPathList_;
    std::shared_ptr<CSPath> mCurrentPath_;
    std::weak_ptr<UpdateCSDisplayDelegate> mDelegate_;
    std::unique_ptr<platform::UndoManager> mUndoManager_;
};
