#pragma once

#include "Classes/OpenGL/GLUpdateProtocol.h"
#include "Platform/Foundation/AtomicProperty.h"
#include "Platform/GL/GLES.h"
#include "Platform/GL/GLObject.h"
#include "Platform/Services/AccelerometerDelegate.h"
#include "Platform/UI/View.h"

#include <array>
#include <memory>

namespace platform {
class GLContext;
class GLLayer;
class GLSharegroup;
class Timer;
}

// The OpenGL ES 1.1 view the browser screens draw in, made once for the whole process. A screen
// installs its renderer and starts the animation; each redraw clears the framebuffer to white or
// black, lets the renderer draw in a y-down space of points, and presents. Main thread only.
class EAGLView : public platform::View, public GLUpdateProtocol, public platform::AccelerometerDelegate {
public:
    static constexpr double redrawInterval = 1.0 / 45.0;

    static platform::LayerClass layerClass() { return platform::LayerClass::OpenGL; }

    // Empty when no GL context can be made.
    static std::shared_ptr<EAGLView> create(const platform::Rect& frame);
    explicit EAGLView(const platform::Rect& frame);
    ~EAGLView() override;

    [[nodiscard]] bool createFramebuffer();
    void destroyFramebuffer();
    // What every GL view draws into: a new framebuffer with a colour renderbuffer that takes its
    // storage from the layer, both left bound, and the size the storage got. False, and logged,
    // when the framebuffer is not complete. The context must be current.
    [[nodiscard]] static bool createLayerFramebuffer(platform::GLContext& context,
        const std::shared_ptr<platform::GLLayer>& layer, platform::GLFramebuffer& framebuffer,
        platform::GLRenderbuffer& renderbuffer, GLint& width, GLint& height);

    // One redraw: clear, the renderer's drawing, present.
    void drawSelf() override;
    // Kept for callers of the view's interface; the view has nothing to update.
    void updateSelf(float, float) { }
    // Redraws 45 times a second on the current run loop until stopped.
    void startAnimation();
    void stopAnimation();
    void setAnimationTimer(std::unique_ptr<platform::Timer> timer);
    bool isAnimating() const { return static_cast<bool>(animationTimer_); }
    double animationInterval() const { return animationInterval_; }
    void setAnimationInterval(double interval);

    // Makes the view's context current on this thread.
    bool activate();
    std::shared_ptr<platform::GLSharegroup> shareGroup() const;
    const std::shared_ptr<platform::GLContext>& context() const { return context_; }
    void setContext(std::shared_ptr<platform::GLContext> context) { context_ = std::move(context); }

    std::shared_ptr<GLUpdateProtocol> mRenderer() const { return mRenderer_.get(); }
    void setMRenderer(std::shared_ptr<GLUpdateProtocol> renderer) { mRenderer_.set(std::move(renderer)); }
    bool mIsWhiteColor() const { return mIsWhiteColor_; }
    void setMIsWhiteColor(bool white) { mIsWhiteColor_ = white; }
    float mDeviceOrientationDirection() const { return mDeviceOrientationDirection_; }
    const std::array<float, 3>& mAcceleration() const { return mAcceleration_; }

    GLint backingWidth() const { return backingWidth_; }
    GLint backingHeight() const { return backingHeight_; }
    GLuint viewFramebuffer() const { return viewFramebuffer_.name(); }

    void layoutSubviews() override;
    // The renderer's, as it alone knows what it drew.
    std::vector<platform::AccessibilityElement> accessibilityElements() const override;
    bool canBecomeFirstResponder() const override { return true; }
    void touchesBegan(const platform::Touches& touches, const platform::Event& event) override;
    void touchesMoved(const platform::Touches& touches, const platform::Event& event) override;
    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::Touches& touches, const platform::Event& event) override;

    // A low-pass filter over the readings.
    void accelerometerDidAccelerate(const platform::Acceleration& acceleration) override;
    // 1 in landscape right, else -1.
    void deviceOrientationChanged();

private:
    bool setUp();

    GLint backingWidth_ = 0;
    GLint backingHeight_ = 0;
    std::shared_ptr<platform::GLContext> context_;
    platform::GLRenderbuffer viewRenderbuffer_;
    platform::GLFramebuffer viewFramebuffer_;
    // Never made: the views draw flat.
    platform::GLRenderbuffer depthRenderbuffer_;
    std::unique_ptr<platform::Timer> animationTimer_;
    // Kept for callers that set it; the redraw runs at its own fixed rate.
    double animationInterval_ = 1.0 / 60.0;
    std::array<float, 3> mAcceleration_ {};
    platform::AtomicProperty<std::shared_ptr<GLUpdateProtocol>> mRenderer_;
    float mDeviceOrientationDirection_ = -1.0f;
    bool mIsWhiteColor_ = true;
};
