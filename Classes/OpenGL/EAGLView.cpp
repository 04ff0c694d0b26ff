/*
 * Sets up a GL context and a layer-backed framebuffer for the view, runs a redraw timer, and hands
 * drawing, touches and accessibility to the installed renderer. create runs setUp, which makes the
 * context current, builds the framebuffer, enables texturing and blending, and reads the
 * orientation. Failing to make the context gives no view. Each drawSelf makes the context current,
 * sets a y-down point projection, clears, lets the renderer draw and presents. The timer holds the
 * view weakly, and accelerometer readings are smoothed into mAcceleration_.
 */
#include "Classes/OpenGL/EAGLView.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/UI/Application.h"

namespace {

// Each reading moves the filtered value a tenth of the way.
constexpr double keptShare = 0.9;
constexpr double newShare = 0.1;

}

std::shared_ptr<EAGLView> EAGLView::create(const platform::Rect& frame)
{
    auto view = std::make_shared<EAGLView>(frame);
    // A view whose context cannot be made, or made current, is dropped here.
    if (!view->setUp())
        return nullptr;
    return view;
}

// The frame is rebuilt in full every redraw, so nothing needs to outlive a present.
EAGLView::EAGLView(const platform::Rect& frame)
    : View(frame, layerClass())
{
    // Opaque: what lies under the view never shows through its pixels.
    glLayer()->setOpaque(true);
    glLayer()->setDrawableProperties({ { platform::GLLayer::retainedBackingKey, false },
        { platform::GLLayer::colorFormatKey, platform::GLLayer::colorFormatRGBA8 } });
}

// The GL names go with their handles; a context left current here would outlive the view.
EAGLView::~EAGLView()
{
    // The current context is cleared only when it is this view's own; another view's current
    // context is left alone.
    if (context_ && platform::GLContext::currentContext() == context_)
        (void)platform::GLContext::setCurrentContext(nullptr);
}

bool EAGLView::setUp()
{
    context_ = platform::GLContext::create();
    // Every GL call below acts on the current context, so it must be this one first.
    if (!context_ || !platform::GLContext::setCurrentContext(context_))
        return false;
    // An incomplete framebuffer is logged; the view still runs.
    (void)createFramebuffer();
    glEnable(GL_TEXTURE_2D);
    // Textures hold premultiplied colour.
    glEnable(GL_BLEND);
    // With premultiplied colour, a half-transparent white stored as 0.5, 0.5, 0.5, 0.5 adds 0.5
    // and keeps half of what lies beneath.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Sets the direction once, before any orientation notice arrives.
    deviceOrientationChanged();
    return true;
}

bool EAGLView::createFramebuffer()
{
    return createLayerFramebuffer(
        *context_, glLayer(), viewFramebuffer_, viewRenderbuffer_, backingWidth_, backingHeight_);
}

bool EAGLView::createLayerFramebuffer(platform::GLContext& context, const std::shared_ptr<platform::GLLayer>& layer,
    platform::GLFramebuffer& framebuffer, platform::GLRenderbuffer& renderbuffer, GLint& width, GLint& height)
{
    framebuffer = platform::GLFramebuffer::generate();
    renderbuffer = platform::GLRenderbuffer::generate();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer.name());
    (void)context.renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer);
    glFramebufferRenderbufferOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer.name());
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    const GLenum status = glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        platform::log("failed to make complete framebuffer object %x", status);
        return false;
    }
    return true;
}

void EAGLView::destroyFramebuffer()
{
    // Resetting the handles gives up the names; a later createFramebuffer makes new ones.
    viewFramebuffer_.reset();
    viewRenderbuffer_.reset();
    depthRenderbuffer_.reset();
}

void EAGLView::drawSelf()
{
    // Without a current context there is nothing to draw into, so the frame is skipped.
    if (!activate())
        return;
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer_.name());
    glViewport(0, 0, backingWidth_, backingHeight_);
    // Points, with y growing downward as in the views.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The viewport is in backing pixels and the projection in points: on 320×480 bounds, (0,0) is
    // the top-left corner and (320,480) the bottom-right, whatever the pixel scale.
    glOrthof(0, static_cast<GLfloat>(bounds().size.width), static_cast<GLfloat>(bounds().size.height), 0, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    // White when mIsWhiteColor_ is set, else black.
    const GLfloat shade = mIsWhiteColor_ ? 1.0f : 0.0f;
    glClearColor(shade, shade, shade, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (auto renderer = mRenderer())
        renderer->drawSelf();
    // Presenting shows the bound renderbuffer, so this view's renderbuffer is bound again after
    // the renderer's drawing.
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer_.name());
    (void)context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

void EAGLView::startAnimation()
{
    // The timer holds the view weakly, so a running animation does not keep it alive; once it is
    // gone, a tick does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    // The period is redrawInterval, whatever animationInterval_ holds.
    setAnimationTimer(platform::Timer::schedule(redrawInterval, platform::Timer::Repeats::Yes, [weak] {
        if (auto view = weak.lock())
            static_cast<EAGLView&>(*view).drawSelf();
    }));
}

void EAGLView::stopAnimation()
{
    setAnimationTimer(nullptr);
}

void EAGLView::setAnimationTimer(std::unique_ptr<platform::Timer> timer)
{
    // The old timer is invalidated before it is dropped, so it cannot fire again.
    if (animationTimer_)
        animationTimer_->invalidate();
    animationTimer_ = std::move(timer);
}

void EAGLView::setAnimationInterval(double interval)
{
    animationInterval_ = interval;
    // A restart happens only while animating, and the new timer still runs at redrawInterval.
    if (animationTimer_) {
        stopAnimation();
        startAnimation();
    }
}

bool EAGLView::activate()
{
    return context_ && platform::GLContext::setCurrentContext(context_);
}

std::shared_ptr<platform::GLSharegroup> EAGLView::shareGroup() const
{
    return context_ ? context_->sharegroup() : nullptr;
}

void EAGLView::layoutSubviews()
{
    drawSelf();
}

std::vector<platform::AccessibilityElement> EAGLView::accessibilityElements() const
{
    auto renderer = mRenderer();
    return renderer ? renderer->accessibilityElements() : std::vector<platform::AccessibilityElement> {};
}

void EAGLView::touchesBegan(const platform::Touches& touches, const platform::Event& event)
{
    if (auto renderer = mRenderer())
        renderer->touchesBeganWithEventInView(touches, event, *this);
}

void EAGLView::touchesMoved(const platform::Touches& touches, const platform::Event& event)
{
    if (auto renderer = mRenderer())
        renderer->touchesMovedWithEventInView(touches, event, *this);
}

void EAGLView::touchesEnded(const platform::Touches& touches, const platform::Event& event)
{
    if (auto renderer = mRenderer())
        renderer->touchesEndedWithEventInView(touches, event, *this);
}

void EAGLView::touchesCancelled(const platform::Touches& touches, const platform::Event& event)
{
    // The base view's handling runs before the renderer's.
    View::touchesCancelled(touches, event);
    if (auto renderer = mRenderer())
        renderer->touchesCancelledWithEventInView(touches, event, *this);
}

void EAGLView::accelerometerDidAccelerate(const platform::Acceleration& acceleration)
{
    const double readings[] = { acceleration.x, acceleration.y, acceleration.z };
    for (std::size_t axis = 0; axis < mAcceleration_.size(); ++axis) {
        // Starting at 0 with steady readings of 1.0, the axis goes 0.1, 0.19, 0.271, nearing 1.0
        // over tens of readings.
        mAcceleration_[axis] = static_cast<float>(keptShare * mAcceleration_[axis] + newShare * readings[axis]);
    }
}

void EAGLView::deviceOrientationChanged()
{
    // Any orientation other than landscape right, portrait included, gives -1.
    const bool landscapeRight = platform::Application::shared().statusBarOrientation()
        == platform::InterfaceOrientation::LandscapeRight;
    mDeviceOrientationDirection_ = landscapeRight ? 1.0f : -1.0f;
}
