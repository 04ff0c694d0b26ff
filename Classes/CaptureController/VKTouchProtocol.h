#pragma once

#include "Platform/Graphics/Geometry.h"

// What hears the touches of a VKTouchView, as points in that view's own coordinates.
class VKTouchProtocol {
public:
    virtual ~VKTouchProtocol() = default;

    virtual void touchBeganAtPoint(platform::Point point) = 0;
    virtual void touchEndAtPoint(platform::Point point) = 0;
    virtual void touchMovedAtPoint(platform::Point point) = 0;
    virtual void touchCancelAtPoint(platform::Point point) = 0;
    virtual void doubleTap() = 0;
};
