#pragma once

#include "Classes/ImageEdit/VKBaseEventHandler.h"

class VKAnnotation;

// Resizes the first selected annotation by the knob under the finger at touch-down. The knob
// follows the finger with the offset it had at touch-down, measured in the shape's own axes.
class VKResizer : public VKBaseEventHandler {
public:
    using VKBaseEventHandler::VKBaseEventHandler;

    void touchBeganAtPoint(platform::Point point) override;
    void touchMovedAtPoint(platform::Point point) override;
    void touchEndAtPoint(platform::Point point) override;

private:
    std::shared_ptr<VKAnnotation> firstSelected() const;

    int mResizeKnobCode_ = 0;
    platform::Size mCorrection_;
};
