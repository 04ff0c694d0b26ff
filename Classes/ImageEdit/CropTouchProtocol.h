#pragma once

#include "Platform/Graphics/Geometry.h"

namespace platform {
class BitmapContext;
}

// What the crop view tells the crop tool: the touch points of one finger in the view's
// coordinates, a double tap, and its drawing after the picture, to lay the selection over it.
class CropTouchProtocol {
public:
    virtual ~CropTouchProtocol() = default;

    virtual void touchBeganAtPoint(platform::Point point) = 0;
    virtual void touchMovedAtPoint(platform::Point point) = 0;
    virtual void touchEndAtPoint(platform::Point point) = 0;
    virtual void touchCancelAtPoint(platform::Point point) = 0;
    virtual void doubleTap() = 0;
    // Into the view's own drawing, over the picture.
    virtual void drawRect(const platform::Rect& rect, platform::BitmapContext& context) = 0;
};
