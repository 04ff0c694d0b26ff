#pragma once

#include "Classes/ImageEdit/VKEventHandler.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>

class VKEventHandlerDataSource;

// A touch handler that remembers where the touch began, where it was last and its last move.
class VKBaseEventHandler : public VKEventHandler {
public:
    explicit VKBaseEventHandler(std::shared_ptr<VKEventHandlerDataSource> dataSource);

    void touchBeganAtPoint(platform::Point point) override;
    void touchMovedAtPoint(platform::Point point) override;
    void touchEndAtPoint(platform::Point point) override;
    void touchCancelAtPoint(platform::Point point) override;

    // Kept weakly: the handler below stays on the stack as long as this one is on it, and a
    // strong link back from a selection handler's own dragger or resizer would keep both alive.
    void setNextEventHandler(const std::shared_ptr<VKEventHandler>& handler) override { mNextEventHandler_ = handler; }
    std::shared_ptr<VKEventHandler> nextEventHandler() const override { return mNextEventHandler_.lock(); }

    const std::shared_ptr<VKEventHandlerDataSource>& dataSource() const { return mDataSource_; }
    void setEventHandlerDataSource(std::shared_ptr<VKEventHandlerDataSource> dataSource)
    {
        mDataSource_ = std::move(dataSource);
    }

    platform::Point touchBeganPoint() const { return mTouchBeganPoint_; }
    platform::Point touchMovedPoint() const { return mTouchMovedPoint_; }
    platform::Size touchMoveOffset() const { return mTouchMoveOffset_; }

private:
    std::weak_ptr<VKEventHandler> mNextEventHandler_;
    std::shared_ptr<VKEventHandlerDataSource> mDataSource_;
    platform::Point mTouchBeganPoint_;
    platform::Point mTouchMovedPoint_;
    platform::Size mTouchMoveOffset_;
};
