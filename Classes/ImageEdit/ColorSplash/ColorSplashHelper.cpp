/*
 * A stroke is opened by start, which makes a new CSPath with its width and brush type. Moves add
 * line points, and end adds the last point and commits the stroke through addCSPath. A move or end
 * with no open stroke is ignored. Undo and redo alternate between addCSPath and removeCSPath,
 * because each registers the other as the next action.
 */
#include "Classes/ImageEdit/ColorSplash/ColorSplashHelper.h"

#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Classes/ImageEdit/ColorSplash/UpdateCSDisplayDelegate.h"
#include "Platform/Foundation/UndoManager.h"

#include <algorithm>

ColorSplashHelper::ColorSplashHelper()
    : mUndoManager_(std::make_unique<platform::UndoManager>())
{
}

ColorSplashHelper::~ColorSplashHelper() = default;

void ColorSplashHelper::startCSAtPointWithSizeTypeTileInfo(
    platform::Point point, float width, int type, TileInfo tileInfo)
{
    mCurrentPath_ = std::make_shared<CSPath>();
    mCurrentPath_->moveToPointTileInfo(point, tileInfo);
    mCurrentPath_->setLineWidth(width);
    mCurrentPath_->setpathType(type);
}

void ColorSplashHelper::moveCSToPointTileInfo(platform::Point point, TileInfo tileInfo)
{
    if (mCurrentPath_)
        mCurrentPath_->lineToPointTileInfo(point, tileInfo);
}

void ColorSplashHelper::endCSAtPointTileInfo(platform::Point point, TileInfo tileInfo)
{
    if (!mCurrentPath_)
        return;
    mCurrentPath_->lineToPointTileInfo(point, tileInfo);
    addCSPath(mCurrentPath_);
    mCurrentPath_.reset();
}

// The undo manager is owned by this helper, so its actions never outlive it.
void ColorSplashHelper::addCSPath(const std::shared_ptr<CSPath>& path)
{
    mCSPathList_.push_back(path);
    mUndoManager_->registerUndo([this, path] { removeCSPath(path); });
}

void ColorSplashHelper::removeCSPath(const std::shared_ptr<CSPath>& path)
{
    // Removes every entry for this stroke. A stroke that is not in the list changes nothing, but
    // the re-add is still registered.
    std::erase(mCSPathList_, path);
    mUndoManager_->registerUndo([this, path] { addCSPath(path); });
    if (auto delegate = mDelegate_.lock())
        delegate->updateColorSplash();
}

void ColorSplashHelper::undo()
{
    mUndoManager_->undo();
}

void ColorSplashHelper::redo()
{
    mUndoManager_->redo();
}

bool ColorSplashHelper::canUndo() const
{
    return mUndoManager_->canUndo();
}

bool ColorSplashHelper::canRedo() const
{
    return mUndoManager_->canRedo();
}
