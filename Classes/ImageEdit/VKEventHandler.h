#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>

// What takes the touch points of a gesture on the annotations, one point at a time.
class VKEventHandler {
public:
    virtual ~VKEventHandler() = default;

    virtual void touchBeganAtPoint(platform::Point point) = 0;
    virtual void touchMovedAtPoint(platform::Point point) = 0;
    virtual void touchEndAtPoint(platform::Point point) = 0;
    virtual void touchCancelAtPoint(platform::Point point) = 0;

    // The handler below this one on the event manager's stack.
    virtual void setNextEventHandler(const std::shared_ptr<VKEventHandler>& /*handler*/) { }
    virtual std::shared_ptr<VKEventHandler> nextEventHandler() const { return nullptr; }
};
