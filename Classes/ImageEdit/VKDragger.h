#pragma once

#include "Classes/ImageEdit/VKBaseEventHandler.h"

// Moves every selected annotation with the finger, and leaves the stack when the finger lifts.
// Nothing keeps the shapes on the picture.
class VKDragger : public VKBaseEventHandler {
public:
    using VKBaseEventHandler::VKBaseEventHandler;

    void touchMovedAtPoint(platform::Point point) override;
    void touchEndAtPoint(platform::Point point) override;
};
