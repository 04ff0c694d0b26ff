#pragma once

#include "Classes/CaptureController/Common/VKCaptureState.h"
#include "Platform/Graphics/AffineTransform.h"

// What an overlay tells its capture controller. The last two messages are optional: their
// defaults do nothing.
class MediaUICallBackDelegate {
public:
    virtual ~MediaUICallBackDelegate() = default;

    virtual void zoomMedia(const platform::AffineTransform& transform) = 0;

    virtual void saveMediaInBG() { }
    virtual void captureWithBackgroundSavingOpForState(VKCaptureState /*state*/) { }
};
