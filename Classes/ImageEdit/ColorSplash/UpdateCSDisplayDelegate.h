#pragma once

#include "Platform/Graphics/Geometry.h"

// The colour-splash tool, told by the stroke helper when its picture must be drawn again.
class UpdateCSDisplayDelegate {
public:
    virtual ~UpdateCSDisplayDelegate() = default;

    // Draws every stroke left again, from the first to the last.
    virtual void updateColorSplash() = 0;

    virtual int pathType() const { return 0; }
    virtual void updateDirtyRect() { }
    virtual void updateMaskLayerInRect(const platform::Rect& /*rect*/) { }
    virtual void updateCSSegmentFromPointToPoint(platform::Point /*from*/, platform::Point /*to*/) { }
};
