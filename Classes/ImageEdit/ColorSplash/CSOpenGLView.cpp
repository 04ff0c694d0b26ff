/*
 * Drives the colour-splash GL view. It sets up the opaque layer, then runs a beat that calls
 * drawView, which asks the weakly held renderer for a frame. initWithFrame chooses the display
 * link when the system version is 3.1 or later, and initWithCoder always uses the repeating timer.
 * The beat holds only a weak pointer to the view, so a beat still running after the view is gone
 * draws nothing. The destructor stops the beat.
 */
#include "Classes/ImageEdit/ColorSplash/CSOpenGLView.h"

#include "Classes/ImageEdit/ColorSplash/ESRenderer.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/DisplayLink.h"

#include <sstream>
#include <string>

namespace {

// Versions compared part by part as numbers: "3.10" is above "3.9".
bool isVersionAtLeast(const std::string& version, const std::string& minimum)
{
    // Compares the versions part by part, treating a missing or non-numeric part as 0. For
    // example, "3.1.2" against "3.1" gives 3=3, 1=1, then 2>0, so the result is true; "3.0"
    // against "3.1" gives 0<1, so false. Equal versions count as at least.
    std::istringstream have(version);
    std::istringstream want(minimum);
    std::string a;
    std::string b;
    while (true) {
        const bool moreHave = static_cast<bool>(std::getline(have, a, '.'));
        const bool moreWant = static_cast<bool>(std::getline(want, b, '.'));
        if (!moreHave && !moreWant)
            return true;
        const long left = moreHave ? std::strtol(a.c_str(), nullptr, 10) : 0;
        const long right = moreWant ? std::strtol(b.c_str(), nullptr, 10) : 0;
        if (left != right)
            return left > right;
    }
}

}

std::shared_ptr<CSOpenGLView> CSOpenGLView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<CSOpenGLView>(frame, isVersionAtLeast(platform::Device::current().systemVersion(), "3.1"));
}

std::shared_ptr<CSOpenGLView> CSOpenGLView::initWithCoder(const platform::Rect& frame)
{
    return std::make_shared<CSOpenGLView>(frame, false);
}

// Every frame is drawn in full, so nothing needs to outlive a present.
CSOpenGLView::CSOpenGLView(const platform::Rect& frame, bool displayLinkSupported)
    : View(frame, layerClass())
    , displayLinkSupported_(displayLinkSupported)
{
    glLayer()->setOpaque(true);
    glLayer()->setDrawableProperties({ { platform::GLLayer::retainedBackingKey, false },
        { platform::GLLayer::colorFormatKey, platform::GLLayer::colorFormatRGBA8 } });
}

CSOpenGLView::~CSOpenGLView()
{
    stopAnimation();
}

void CSOpenGLView::startAnimation()
{
    // Stops a second display link or timer from running alongside the first.
    if (animating_)
        return;
    // This is empty unless the view is owned by a shared_ptr, and then no frame is ever drawn.
    std::weak_ptr<View> weak = weak_from_this();
    auto frame = [weak] {
        if (auto view = weak.lock())
            static_cast<CSOpenGLView&>(*view).drawView();
    };
    if (displayLinkSupported_) {
        displayLink_ = std::make_unique<platform::DisplayLink>(frame);
        displayLink_->setFrameInterval(animationFrameInterval_);
        displayLink_->addToCurrentRunLoop();
    } else {
        // The timer fires every interval frames at 60 frames per second; for example, 2 gives 1/30
        // s.
        animationTimer_ = platform::Timer::schedule(
            animationFrameInterval_ * (1.0 / 60.0), platform::Timer::Repeats::Yes, frame);
    }
    animating_ = true;
}

void CSOpenGLView::stopAnimation()
{
    if (!animating_)
        return;
    if (displayLink_)
        displayLink_->invalidate();
    displayLink_.reset();
    if (animationTimer_)
        animationTimer_->invalidate();
    animationTimer_.reset();
    animating_ = false;
}

void CSOpenGLView::setAnimationFrameInterval(std::int32_t interval)
{
    // Zero or negative intervals leave the current one in place.
    if (interval < 1)
        return;
    animationFrameInterval_ = interval;
    if (animating_) {
        stopAnimation();
        startAnimation();
    }
}

double CSOpenGLView::timerInterval() const
{
    return animationTimer_ ? animationTimer_->interval() : 0.0;
}

void CSOpenGLView::layoutSubviews()
{
    // Even when resizing fails, a frame is still requested; the renderer decides whether it can
    // draw.
    if (auto renderer = renderer_.lock())
        (void)renderer->resizeFromLayer(glLayer());
    drawView();
}

void CSOpenGLView::drawView()
{
    if (auto renderer = renderer_.lock())
        renderer->render();
}
