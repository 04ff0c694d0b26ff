#pragma once

#include "Platform/UI/AccessibilityElement.h"
#include "Platform/UI/Touch.h"

#include <vector>

namespace platform {
class View;
}

// What draws into a GL view: the view clears its framebuffer, asks for drawSelf and presents.
// Touches on the view come with the view itself; a renderer that takes none keeps these empty.
class GLUpdateProtocol {
public:
    virtual ~GLUpdateProtocol() = default;

    virtual void drawSelf() = 0;
    virtual void touchesBeganWithEventInView(const platform::Touches&, const platform::Event&, platform::View&) { }
    virtual void touchesMovedWithEventInView(const platform::Touches&, const platform::Event&, platform::View&) { }
    virtual void touchesEndedWithEventInView(const platform::Touches&, const platform::Event&, platform::View&) { }
    virtual void touchesCancelledWithEventInView(const platform::Touches&, const platform::Event&, platform::View&) { }
    // What a person tells apart in the drawing (the cells of a grid), in the view's points.
    virtual std::vector<platform::AccessibilityElement> accessibilityElements() const { return {}; }
};
