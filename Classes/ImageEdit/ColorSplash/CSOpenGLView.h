#pragma once

#include "Platform/UI/View.h"

#include <cstdint>
#include <memory>

namespace platform {
class DisplayLink;
class Timer;
}

class ESRenderer;

// The colour-splash tool's drawing surface: an opaque GL layer its renderer draws into, and the
// beat that asks the renderer for a frame: the display's refresh where the system offers it, a
// repeating timer otherwise. Idle until started; main thread only.
class CSOpenGLView : public platform::View {
public:
    static platform::LayerClass layerClass() { return platform::LayerClass::OpenGL; }

    // Made in code: uses the display's refresh on systems from 3.1 on.
    static std::shared_ptr<CSOpenGLView> initWithFrame(const platform::Rect& frame);
    // Loaded from an interface file: always uses the timer.
    static std::shared_ptr<CSOpenGLView> initWithCoder(const platform::Rect& frame);
    CSOpenGLView(const platform::Rect& frame, bool displayLinkSupported);
    ~CSOpenGLView() override;

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    bool displayLinkSupported() const { return displayLinkSupported_; }
    std::int32_t animationFrameInterval() const { return animationFrameInterval_; }
    // Below 1 is ignored; a running beat restarts at the new interval.
    void setAnimationFrameInterval(std::int32_t interval);
    // The timer's interval in seconds, or 0 when the beat is the display's refresh or none runs.
    double timerInterval() const;

    std::weak_ptr<ESRenderer> renderer() const { return renderer_; }
    void setRenderer(std::weak_ptr<ESRenderer> renderer) { renderer_ = std::move(renderer); }

    void layoutSubviews() override;
    void drawView();

private:
    std::weak_ptr<ESRenderer> renderer_;
    bool animating_ = false;
    bool displayLinkSupported_ = false;
    std::int32_t animationFrameInterval_ = 1;
    std::unique_ptr<platform::DisplayLink> displayLink_;
    std::unique_ptr<platform::Timer> animationTimer_;
};
