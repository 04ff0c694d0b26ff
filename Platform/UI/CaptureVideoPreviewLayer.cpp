/*
 * Shows a capture session's camera as a view whose layer contents are replaced with camera frames.
 * Entering a window draws a frame at once and starts a repeating timer that only marks a frame as
 * due. The next displayIfNeeded, which the compositor calls while drawing the view, then takes the
 * frame. The session is held weakly, so a layer that outlives it stops updating.
 */
#include "Platform/UI/CaptureVideoPreviewLayer.h"

#include "Platform/Foundation/Timer.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"

namespace platform {

std::shared_ptr<CaptureVideoPreviewLayer> CaptureVideoPreviewLayer::layerWithSession(
    const std::shared_ptr<CaptureSession>& session)
{
    return std::make_shared<CaptureVideoPreviewLayer>(session);
}

CaptureVideoPreviewLayer::CaptureVideoPreviewLayer(const std::shared_ptr<CaptureSession>& session)
    : session_(session)
{
    setVideoGravity(LayerVideoGravity::ResizeAspect);
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    setAccessibilityLabel("Camera Preview");
}

CaptureVideoPreviewLayer::~CaptureVideoPreviewLayer() = default;

void CaptureVideoPreviewLayer::setVideoGravity(LayerVideoGravity gravity)
{
    gravity_ = gravity;
    // The gravity becomes the content mode the compositor uses to place the frame in the bounds.
    switch (gravity) {
    case LayerVideoGravity::Resize:
        setContentMode(ContentMode::ScaleToFill);
        break;
    case LayerVideoGravity::ResizeAspect:
        setContentMode(ContentMode::ScaleAspectFit);
        break;
    case LayerVideoGravity::ResizeAspectFill:
        setContentMode(ContentMode::ScaleAspectFill);
        break;
    }
}

bool CaptureVideoPreviewLayer::isMirrored() const
{
    const auto session = this->session();
    const auto input = session ? session->videoInput() : nullptr;
    return input && input->device()->position() == CaptureDevicePosition::Front;
}

void CaptureVideoPreviewLayer::refresh()
{
    const auto session = this->session();
    // With no session, or a stopped one, the last picture stays as it is.
    if (!session || !session->isRunning())
        return;
    // A camera that went away shows nothing, as a covered lens would.
    if (const auto camera = session->videoInput(); !camera || !camera->device()->isConnected()) {
        layer().setContents(std::nullopt);
        return;
    }
    const double scale = contentScaleFactor();
    // Example: bounds of 320 by 240 at scale 2 ask the feed for a frame covering 640 by 480
    // pixels.
    const Size pixels { bounds().size.width * scale, bounds().size.height * scale };
    if (pixels.width < 1 || pixels.height < 1)
        return;
    const Image frame = CameraFeed::shared().nextFrameCovering(pixels).image;
    // Giving the image the view's scale makes its size in points match the bounds again.
    layer().setContents((isMirrored() ? frame.withOrientation(ImageOrientation::UpMirrored) : frame).withScale(scale));
}

void CaptureVideoPreviewLayer::didMoveToWindow()
{
    if (!window()) {
        // Leaving the window destroys the timer, which stops the ticks.
        frameTimer_.reset();
        return;
    }
    refresh();
    // Moving to another window keeps the running timer rather than starting a second one.
    if (!frameTimer_)
        frameTimer_ = Timer::schedule(1.0 / FramesPerSecond, Timer::Repeats::Yes, [this] { frameDue_ = true; });
}

void CaptureVideoPreviewLayer::displayIfNeeded()
{
    // The flag is cleared first, so each tick yields at most one frame, taken when the view is
    // next composed.
    if (frameDue_) {
        frameDue_ = false;
        refresh();
    }
    View::displayIfNeeded();
}

}
