#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {

class CaptureSession;
class Timer;

enum class LayerVideoGravity { Resize, ResizeAspect, ResizeAspectFill };

// The live picture of a session's camera, drawn by the compositor like any other view: while
// the session runs and the layer is in a window, it takes a new camera frame 30 times a second
// of the run loop's clock, as the handset's preview does (a 25 fps screen recording then finds a
// new picture in nearly every frame), made when the screen is next composed, so that a clock run
// far ahead with nobody looking draws nothing. The picture is mirrored while the session's camera is the front one,
// as the handset's preview is by default; the transform (zoom) turns about the centre.
class CaptureVideoPreviewLayer : public View {
public:
    static constexpr double FramesPerSecond = 30.0;

    static std::shared_ptr<CaptureVideoPreviewLayer> layerWithSession(const std::shared_ptr<CaptureSession>& session);
    ~CaptureVideoPreviewLayer() override;

    std::shared_ptr<CaptureSession> session() const { return session_.lock(); }
    LayerVideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(LayerVideoGravity gravity);
    bool isMirrored() const;
    AffineTransform affineTransform() const { return transform(); }
    void setAffineTransform(const AffineTransform& transform) { setTransform(transform); }

    // Takes a new frame now when the session runs (the timer does it otherwise).
    void refresh();

    explicit CaptureVideoPreviewLayer(const std::shared_ptr<CaptureSession>& session);

    void displayIfNeeded() override;

protected:
    void didMoveToWindow() override;

private:
    std::weak_ptr<CaptureSession> session_;
    LayerVideoGravity gravity_ = LayerVideoGravity::ResizeAspect;
    std::unique_ptr<Timer> frameTimer_;
    bool frameDue_ = false;
};

}
