#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Media/CameraFrame.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureOutput.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Takes single pictures from its session's camera.
class CaptureStillImageOutput : public CaptureOutput, public std::enable_shared_from_this<CaptureStillImageOutput> {
public:
    // Exactly one of the two is set.
    using CompletionHandler
        = std::function<void(const std::optional<CameraFrame>& sampleBuffer, const std::optional<CaptureError>& error)>;

    static std::shared_ptr<CaptureStillImageOutput> create();

    // Takes the camera's next frame, as long after the call as the handset's still capture takes,
    // and hands it to `handler` on a thread of its own, as the handset's framework does; an error
    // at once when the connection is not this output's or the output has no running session. With
    // no thread to take it on, the error comes on the calling thread's run loop instead.
    void captureStillImageAsynchronouslyFromConnection(
        const std::shared_ptr<CaptureConnection>& connection, CompletionHandler handler);
    static Data jpegStillImageNSDataRepresentation(const CameraFrame& sampleBuffer);

    // For tests and the simulator: the next captures fail with this error, until cleared.
    void setCaptureFailure(std::optional<CaptureError> error);
    // For the simulator's pictures of what a shot shows before its picture arrives: while held,
    // every output keeps the pictures it took until the hold ends, as a slow sensor would.
    static void setDeliveriesHeld(bool held);
    static bool deliveriesHeld();

private:
    std::optional<CaptureError> refusal(const std::shared_ptr<CaptureConnection>& connection) const;

    std::optional<CaptureError> captureFailure_;
};

}
