/*
 * Records where a touch began and, on each move, the step from the previous point. Ending or
 * cancelling a touch changes nothing.
 */
#include "Classes/ImageEdit/VKBaseEventHandler.h"

VKBaseEventHandler::VKBaseEventHandler(std::shared_ptr<VKEventHandlerDataSource> dataSource)
{
    setEventHandlerDataSource(std::move(dataSource));
}

void VKBaseEventHandler::touchBeganAtPoint(platform::Point point)
{
    // Resetting the moved point makes the first move's offset count from the start.
    mTouchBeganPoint_ = point;
    mTouchMovedPoint_ = point;
}

void VKBaseEventHandler::touchMovedAtPoint(platform::Point point)
{
    mTouchMoveOffset_ = { point.x - mTouchMovedPoint_.x, point.y - mTouchMovedPoint_.y };
    mTouchMovedPoint_ = point;
}

void VKBaseEventHandler::touchEndAtPoint(platform::Point /*point*/)
{
}

void VKBaseEventHandler::touchCancelAtPoint(platform::Point /*point*/)
{
}
