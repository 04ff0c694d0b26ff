#pragma once

#include "Platform/Media/CaptureTypes.h"

namespace platform {

// The link from a session's camera to one output.
class CaptureConnection {
public:
    bool isVideoOrientationSupported() const { return true; }
    CaptureVideoOrientation videoOrientation() const { return videoOrientation_; }
    void setVideoOrientation(CaptureVideoOrientation orientation) { videoOrientation_ = orientation; }

private:
    CaptureVideoOrientation videoOrientation_ = CaptureVideoOrientation::Portrait;
};

}
