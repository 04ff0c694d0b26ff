#pragma once

#include "Classes/ImageEdit/VKBaseEventHandler.h"

class VKDragger;
class VKResizer;

// The bottom handler of an overlay: at touch-down it picks the gesture, a resize on a knob or a
// drag inside a shape, and hands the touch to that handler on top of the stack. A touch that
// misses every shape starts nothing.
class VKSelectionHandler : public VKBaseEventHandler {
public:
    explicit VKSelectionHandler(std::shared_ptr<VKEventHandlerDataSource> dataSource);
    ~VKSelectionHandler() override;

    void touchBeganAtPoint(platform::Point point) override;

private:
    std::shared_ptr<VKDragger> mDragger_;
    std::shared_ptr<VKResizer> mResizer_;
};
